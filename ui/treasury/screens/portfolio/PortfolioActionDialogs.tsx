// The small dialogs behind the portfolio's row actions. Each hands its inputs to `onConfirm`; the
// screen closes it and runs the service.
import { useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import type { BankAccount } from "../../cash/bankAccounts";
import type { InstrumentListRow } from "../../instruments/instruments";
import { IncomingPaymentFields } from "../payments/IncomingPaymentFields";
import type { ReadState } from "../../../kit/useRead";
import { validateIncomingPayment, type IncomingPaymentValue } from "../payments/incomingPayment";
import type { SettlementInput } from "./settlement";

export const accountOptionLabel = (account: Pick<BankAccount, "account_name" | "bank_name">) => `${account.account_name} — ${account.bank_name}`;

const SMALL = "max-w-md";

export function DepositDialog({
  onConfirm,
  onCancel,
  accounts,
  accountsRead,
}: {
  onConfirm: (accountId: number) => void;
  onCancel: () => void;
  accounts: BankAccount[];
  accountsRead?: ReadState;
}) {
  const [accountId, setAccountId] = useState("");
  const confirm = () => {
    if (accountId === "") {
      void showMessage("Choisissez un compte bancaire.");
      return;
    }
    onConfirm(Number(accountId));
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className={SMALL}>
        <DialogHeader>
          <DialogTitle>Vers banque</DialogTitle>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="deposit-account">Compte bancaire de dépôt *</Label>
          {accountsRead?.failure != null ? (
            <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />
          ) : (
            <NativeSelect id="deposit-account" value={accountId} onChange={(event) => setAccountId(event.target.value)}>
              <option value="">Sélectionner…</option>
              {accounts.map((account) => (
                <option key={account.id} value={String(account.id)}>
                  {accountOptionLabel(account)}
                </option>
              ))}
            </NativeSelect>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button onClick={confirm}>Confirmer</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

// Cash-in and clearing: one date, today by default.
export function DateActionDialog({
  title,
  label,
  onConfirm,
  onCancel,
}: {
  title: string;
  label: string;
  onConfirm: (date: string) => void;
  onCancel: () => void;
}) {
  const [date, setDate] = useState(() => toLocalIsoDate());
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className={SMALL}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="action-date">{label}</Label>
          <DatePicker id="action-date" value={date} onChange={setDate} allowClear={false} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button onClick={() => onConfirm(date)}>Confirmer</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function ConfirmActionDialog({
  title,
  text,
  onConfirm,
  onCancel,
}: {
  title: string;
  text: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className={SMALL}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{text}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button variant="destructive" onClick={onConfirm}>
            Confirmer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

// The payment opens on cash with the unpaid instrument's own details, so that switching to a
// cheque keeps them.
export function settlementValueOf(instrument: Pick<InstrumentListRow, "reference" | "bank" | "due_date" | "ccb">): IncomingPaymentValue {
  return {
    method: "cash",
    reference: instrument.reference ?? "",
    bank: instrument.bank ?? "",
    dueDate: instrument.due_date ?? "",
    ccb: instrument.ccb ?? "",
    bankDestinationId: "",
  };
}

export function SettlementDialog({
  instrument,
  accounts,
  accountsRead,
  onConfirm,
  onCancel,
}: {
  instrument: InstrumentListRow;
  accounts: BankAccount[];
  accountsRead?: ReadState;
  onConfirm: (input: SettlementInput) => void;
  onCancel: () => void;
}) {
  const [date, setDate] = useState(() => toLocalIsoDate());
  const [value, setValue] = useState(() => settlementValueOf(instrument));
  const [error, setError] = useState("");
  const confirm = () => {
    if (!date) {
      setError("La date d'apurement est obligatoire.");
      return;
    }
    const refusal = validateIncomingPayment(value);
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    onConfirm({ date, value });
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Apurer l&apos;impayé</DialogTitle>
        </DialogHeader>
        <div className="space-y-1 rounded-md bg-muted p-3 text-sm">
          <div>
            Référence : <span className="font-medium">{instrument.reference || "—"}</span>
          </div>
          <div>
            Client : <span className="font-medium">{instrument.client_name || "—"}</span>
          </div>
          <div>
            Montant : <span className="font-medium">{formatAmount(instrument.amount)}</span>
          </div>
        </div>
        <div className="space-y-1">
          <Label htmlFor="settlement-date">Date d&apos;apurement *</Label>
          <DatePicker id="settlement-date" value={date} onChange={setDate} allowClear={false} />
        </div>
        <IncomingPaymentFields value={value} onChange={setValue} bankAccounts={accounts} accountsRead={accountsRead} tone="blue" />
        {error && (
          <p role="alert" className="rounded-md bg-red-50 p-2 text-sm text-red-700">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button onClick={confirm}>Confirmer l&apos;apurement</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
