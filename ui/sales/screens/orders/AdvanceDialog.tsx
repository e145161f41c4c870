// Records a client advance on a sales order: amount, date and the payment method with its details.
import { useEffect, useState } from "react";
import { Receipt } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { formatAmount } from "../../../data/money";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { recordClientAdvance } from "../../../treasury/payments/advances";
import { IncomingPaymentFields } from "../../../treasury/screens/payments/IncomingPaymentFields";
import { useBankAccounts } from "../../../treasury/screens/useBankAccounts";
import { emptyIncomingPayment, type IncomingPaymentValue } from "../../../treasury/screens/payments/incomingPayment";
import type { SalesOrderListRow } from "../../services/salesOrders";
import { advanceRefusal } from "./salesOrderRows";
import { failureText } from "../../../host/failureText";

export interface AdvanceDialogProps {
  target: SalesOrderListRow | null;
  onClose: () => void;
  onSaved: () => Promise<void>;
}

const optional = (text: string) => (text.trim() === "" ? undefined : text);

export function AdvanceDialog({ target, onClose, onSaved }: AdvanceDialogProps) {
  const [amountText, setAmountText] = useState("");
  const [date, setDate] = useState(toLocalIsoDate());
  const [payment, setPayment] = useState<IncomingPaymentValue>(emptyIncomingPayment);
  const accounts = useBankAccounts(target !== null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    if (!target) return;
    setAmountText("");
    setDate(toLocalIsoDate());
    setPayment(emptyIncomingPayment());
    setError("");
  }, [target]);

  const save = async () => {
    if (!target) return;
    // Negatives are read so that the amount's own bound refuses them; an empty field is 0.
    const amount = readTypedAmount(amountText, { negative: true }) ?? 0;
    const refusal = typedNumberRefusal(amountText, { negative: true }) ?? advanceRefusal(amount, Number(target.total_amount), date, payment);
    if (refusal || !payment.method) {
      setError(refusal ?? "");
      return;
    }
    setSaving(true);
    setError("");
    try {
      await recordClientAdvance(
        target.id,
        target.client_id,
        amount,
        date,
        payment.method,
        optional(payment.reference),
        optional(payment.bank),
        optional(payment.dueDate),
        optional(payment.ccb),
        payment.bankDestinationId === "" ? undefined : payment.bankDestinationId,
      );
      onClose();
      await onSaved();
    } catch (failure) {
      console.error("Error saving avance:", failure);
      setError(failureText(failure, "Erreur lors de l'enregistrement de l'avance"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={target !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Receipt className="text-amber-600" aria-hidden="true" />
            Enregistrer une Avance
          </DialogTitle>
          <DialogDescription>
            BC <span className="font-mono">{target?.document_number}</span>
            {` — ${target?.client_name || "—"}`}
          </DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-2 rounded-md bg-amber-50 p-3 text-sm">
          <div>
            <div className="text-muted-foreground">Total commande</div>
            <div className="font-semibold">{formatAmount(Number(target?.total_amount ?? 0))}</div>
          </div>
          <div>
            <div className="text-muted-foreground">Avance déjà enregistrée</div>
            <div className="font-semibold text-amber-700">{formatAmount(Number(target?.avance_total ?? 0))}</div>
          </div>
        </div>
        <div className="space-y-1">
          <Label htmlFor="advance-amount">Montant de l'avance (TND) *</Label>
          <DecimalInput id="advance-amount" negative value={amountText} onChange={(event) => setAmountText(event.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="advance-date">Date *</Label>
          <DatePicker id="advance-date" value={date} onChange={setDate} allowClear={false} />
        </div>
        <IncomingPaymentFields value={payment} onChange={setPayment} bankAccounts={accounts.value} accountsRead={accounts} tone="amber" />
        {error && (
          <div role="alert" className="rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700">
            {error}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            Annuler
          </Button>
          <Button className="bg-amber-700 hover:bg-amber-800" onClick={() => void save()} disabled={saving}>
            {saving ? "Enregistrement..." : "Enregistrer l'avance"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
