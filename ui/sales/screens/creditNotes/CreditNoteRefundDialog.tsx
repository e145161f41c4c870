import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { typedNumberRefusal } from "../../../data/typedNumber";
import { formatAmount } from "../../../data/money";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { OutgoingPaymentFields } from "../../../treasury/screens/payments/OutgoingPaymentFields";
import { validateOutgoingPayment, type OutgoingPaymentMethod } from "../../../treasury/screens/payments/outgoingPayment";
import { useBankAccounts } from "../../../treasury/screens/useBankAccounts";
import type { CreditNoteRecord } from "../../services/creditNotes";
import { refundCreditNote } from "../../services/creditNoteRefunds";
import { refundAmountRefusal, SIGNED_AMOUNT, typedAmount } from "./creditNoteActions";
import { ErrorBox } from "./dialogParts";
import { useGuardedSubmit } from "./useGuardedSubmit";

export interface CreditNoteRefundDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onRefunded: () => void;
  creditNote: CreditNoteRecord | null;
}

// Pays available value of a credit note back to the client; the service books the expense
// "remboursement <number>" with its cash or bank movement.
export function CreditNoteRefundDialog({ isOpen, onClose, onRefunded, creditNote }: CreditNoteRefundDialogProps) {
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(() => toLocalIsoDate());
  const [method, setMethod] = useState<OutgoingPaymentMethod>("cash");
  const accounts = useBankAccounts(isOpen && creditNote !== null);
  const [bankAccountId, setBankAccountId] = useState<number | "">("");
  const [ccb, setCcb] = useState("");
  const [reference, setReference] = useState("");
  const [echeance, setEcheance] = useState(() => toLocalIsoDate());
  const { saving, error, setError, submit } = useGuardedSubmit();

  useEffect(() => {
    if (!isOpen || !creditNote) return;
    setAmount(String(creditNote.available_amount));
    setDate(toLocalIsoDate());
    setMethod("cash");
    setBankAccountId("");
    setCcb("");
    setReference("");
    setEcheance(toLocalIsoDate());
    setError("");
  }, [isOpen, creditNote, setError]);

  if (!creditNote) return null;

  const refund = async () => {
    const value = typedAmount(amount);
    const refusal =
      typedNumberRefusal(amount, SIGNED_AMOUNT) ??
      refundAmountRefusal(value, creditNote.available_amount) ?? validateOutgoingPayment(method, bankAccountId, reference, echeance, ccb);
    // For cash no reference, CCB, due date or account goes with the refund.
    const payment =
      method === "cash"
        ? {}
        : {
            reference: reference.trim(),
            ccb: ccb.trim() || null,
            dueDate: echeance,
            bankAccountId: bankAccountId === "" ? null : bankAccountId,
          };
    await submit(
      refusal,
      async () => {
        await refundCreditNote({ creditNoteId: creditNote.id, amount: value, date, paymentMethod: method, ...payment });
        onRefunded();
        onClose();
      },
      { log: "Failed to refund credit note:", fallback: "Erreur lors du remboursement." },
    );
  };

  return (
    <Dialog open={isOpen} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Rembourser un avoir</DialogTitle>
          <DialogDescription>
            Avoir <span className="font-mono">{creditNote.document_number}</span> — Disponible : {formatAmount(creditNote.available_amount)}
            <br />
            {`Une dépense « remboursement ${creditNote.document_number} » sera créée automatiquement.`}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="cn-refund-amount">Montant à rembourser (TND) *</Label>
            <DecimalInput
              id="cn-refund-amount"
              negative
              value={amount}
              onChange={(event) => setAmount(event.target.value)}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="cn-refund-date">Date *</Label>
            <DatePicker id="cn-refund-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          <OutgoingPaymentFields
            method={method}
            onMethodChange={setMethod}
            bankAccounts={accounts.value}
            accountsRead={accounts}
            bankAccountId={bankAccountId}
            onBankAccountIdChange={setBankAccountId}
            ccb={ccb}
            onCcbChange={setCcb}
            reference={reference}
            onReferenceChange={setReference}
            echeance={echeance}
            onEcheanceChange={setEcheance}
            fieldIdPrefix="cn-refund"
          />
          <ErrorBox error={error} />
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void refund()}>
            {saving ? "Enregistrement..." : "Rembourser"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
