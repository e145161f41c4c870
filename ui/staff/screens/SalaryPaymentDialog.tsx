import { useEffect, useState } from "react";
import { Banknote } from "lucide-react";
import { toLocalIsoDate } from "../../data/dates";
import { readTypedAmount } from "../../data/typedNumber";
import { formatAmount, positiveAmount } from "../../data/money";
import { message as showMessage } from "../../host/dialog";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../kit";
import { DatePicker } from "../../kit/datepicker/DatePicker";
import { OutgoingPaymentFields } from "../../treasury/screens/payments/OutgoingPaymentFields";
import { validateOutgoingPayment, type OutgoingPaymentMethod } from "../../treasury/screens/payments/outgoingPayment";
import { useBankAccounts } from "../../treasury/screens/useBankAccounts";
import { summaryAmounts, type MonthlyPresenceSummaryRow } from "../services/presence";
import { recordSalaryPayment, salaryPaymentKindLabels, type SalaryPaymentKind } from "../services/salaryPayments";
import { failureText } from "../../host/failureText";

export interface SalaryPaymentDialogProps {
  // The summary row of the employee to pay; null keeps the dialog closed.
  row: MonthlyPresenceSummaryRow | null;
  onClose: () => void;
  onSaved: () => void;
}

const KINDS: SalaryPaymentKind[] = ["full", "avance"];

// The amount typed, or null when it is no number above 0 to the millime (or the typed-number rule
// refuses it).
function typedAmount(text: string): number | null {
  const amount = readTypedAmount(text, { negative: true });
  return amount === null ? null : positiveAmount(amount);
}

export function SalaryPaymentDialog({ row, onClose, onSaved }: SalaryPaymentDialogProps) {
  const amounts = row ? summaryAmounts(row) : null;
  const leftToPay = amounts ? String(amounts.leftToPay) : "";
  const [kind, setKind] = useState<SalaryPaymentKind>("full");
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(toLocalIsoDate());
  const [method, setMethod] = useState<OutgoingPaymentMethod>("cash");
  const [bankAccountId, setBankAccountId] = useState<number | "">("");
  const [ccb, setCcb] = useState("");
  const [reference, setReference] = useState("");
  const [echeance, setEcheance] = useState(toLocalIsoDate());
  const [saving, setSaving] = useState(false);

  const open = row !== null;
  const accounts = useBankAccounts(open);
  const bankAccounts = accounts.value;
  useEffect(() => {
    if (!open) return;
    setKind("full");
    setAmount(leftToPay);
    setDate(toLocalIsoDate());
    setEcheance(toLocalIsoDate());
    setMethod("cash");
    setBankAccountId("");
    setCcb("");
    setReference("");
    // Reset once per opening, with the row's amount of that moment.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, row?.employee_id]);

  const chooseKind = (next: SalaryPaymentKind) => {
    setKind(next);
    setAmount(next === "full" ? leftToPay : "");
  };

  const save = async () => {
    if (!row) return;
    const value = typedAmount(amount);
    if (value === null) {
      await showMessage("Montant invalide.");
      return;
    }
    const refusal = validateOutgoingPayment(method, bankAccountId, reference, echeance, ccb);
    if (refusal) {
      await showMessage(refusal);
      return;
    }
    const account = bankAccounts.find((candidate) => candidate.id === bankAccountId);
    setSaving(true);
    try {
      await recordSalaryPayment({
        employee: row,
        kind,
        amount: value,
        date,
        method,
        bankAccount: account ? { id: account.id, bank_name: account.bank_name } : null,
        ccb,
        reference,
        echeance,
      });
      onSaved();
    } catch (failure) {
      console.error("Error recording salary payment:", failure);
      await showMessage(failureText(failure, "Impossible d'enregistrer la dépense."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Banknote className="h-5 w-5" aria-hidden="true" />
            Enregistrer un paiement
          </DialogTitle>
          <DialogDescription>Crée une dépense salaire avec les mêmes modes de paiement et validations que l&apos;écran Dépenses.</DialogDescription>
        </DialogHeader>
        {row && amounts && (
          <div className="space-y-4">
            <div>
              <div className="text-sm text-muted-foreground">Employé</div>
              <div className="font-semibold">{`${row.first_name} ${row.last_name}`}</div>
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div>
                <div className="text-sm text-muted-foreground">Rémunération estimée</div>
                <div data-testid="presence-pay-estimate">{formatAmount(amounts.estimated)}</div>
              </div>
              <div>
                <div className="text-sm text-muted-foreground">Reste à payer</div>
                <div className="text-destructive" data-testid="presence-pay-left">
                  {formatAmount(amounts.leftToPay)}
                </div>
              </div>
            </div>
            <div className="space-y-1">
              <Label>Type de paiement</Label>
              <div className="flex gap-2">
                {KINDS.map((option) => (
                  <Button
                    key={option}
                    type="button"
                    variant={kind === option ? "default" : "outline"}
                    aria-pressed={kind === option}
                    onClick={() => chooseKind(option)}
                  >
                    {salaryPaymentKindLabels[option]}
                  </Button>
                ))}
              </div>
            </div>
            <div className="space-y-1">
              <Label htmlFor="presence-pay-amount">Montant (TND) *</Label>
              <DecimalInput
                id="presence-pay-amount"
                negative
                placeholder="0.000"
                value={amount}
                onChange={(event) => setAmount(event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="presence-pay-date">Date du paiement</Label>
              <DatePicker id="presence-pay-date" value={date} onChange={setDate} allowClear={false} />
            </div>
            <OutgoingPaymentFields
              method={method}
              onMethodChange={setMethod}
              bankAccounts={bankAccounts}
              accountsRead={accounts}
              bankAccountId={bankAccountId}
              onBankAccountIdChange={setBankAccountId}
              ccb={ccb}
              onCcbChange={setCcb}
              reference={reference}
              onReferenceChange={setReference}
              echeance={echeance}
              onEcheanceChange={setEcheance}
              fieldIdPrefix="presence-pay"
            />
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Valider"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
