import { useEffect, useState } from "react";
import { Wallet } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ClientPickerDialog, type PickedClient } from "../../../clients/screens";
import { clientDisplayName } from "../../../data/clientName";
import { useBankAccounts } from "../useBankAccounts";
import { recordClientAdvance } from "../../payments/advances";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "./incomingPayment";
import { IncomingPaymentFields } from "./IncomingPaymentFields";
import { failureText } from "../../../host/failureText";

const orUndefined = (text: string) => (text === "" ? undefined : text);

// An advance that belongs to no sales order, recorded on the client alone.
export function NewAdvanceDialog({ open, onClose, onSaved }: { open: boolean; onClose: () => void; onSaved: () => void }) {
  const [client, setClient] = useState<PickedClient | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [amountText, setAmountText] = useState("");
  // Negatives are read so that the amount's own refusal names them.
  const amount = readTypedAmount(amountText, { negative: true }) ?? 0;
  const [date, setDate] = useState(toLocalIsoDate());
  const [notes, setNotes] = useState("");
  const [payment, setPayment] = useState<IncomingPaymentValue>(emptyIncomingPayment);
  const accounts = useBankAccounts(open);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setClient(null);
    setAmountText("");
    setDate(toLocalIsoDate());
    setNotes("");
    setPayment(emptyIncomingPayment());
    setError("");
  }, [open]);

  const refusal = (): string | null => {
    if (!client) return "Veuillez sélectionner un client.";
    const unreadable = typedNumberRefusal(amountText, { negative: true });
    if (unreadable) return unreadable;
    if (!(amount > 0)) return "Le montant de l'avance doit être supérieur à 0.";
    if (!date) return "La date de l'avance est obligatoire.";
    return validateIncomingPayment(payment);
  };

  const save = async () => {
    const message = refusal();
    if (message || !client || !payment.method) {
      setError(message ?? "");
      return;
    }
    setSaving(true);
    try {
      await recordClientAdvance(
        null,
        client.id,
        amount,
        date,
        payment.method,
        orUndefined(payment.reference),
        orUndefined(payment.bank),
        orUndefined(payment.dueDate),
        orUndefined(payment.ccb),
        payment.bankDestinationId === "" ? undefined : payment.bankDestinationId,
        orUndefined(notes.trim()),
      );
      onSaved();
    } catch (failure) {
      console.error("Error creating avance:", failure);
      setError(failureText(failure, "Erreur lors de l'enregistrement de l'avance."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
        <DialogContent className="max-w-xl">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Wallet className="h-5 w-5 text-amber-600" aria-hidden="true" />
              Nouvelle avance
            </DialogTitle>
            <DialogDescription>Enregistrez une avance rattachée directement à un client (sans bon de commande).</DialogDescription>
          </DialogHeader>
          <div className="space-y-3">
            <div className="space-y-1">
              <Label>Client *</Label>
              <button
                type="button"
                className="flex w-full items-center justify-between rounded-md border px-3 py-2 text-left text-sm"
                onClick={() => setPickerOpen(true)}
              >
                <span>{client ? clientDisplayName(client) : "Sélectionner un client..."}</span>
                <span className="text-primary">{client ? "Changer" : "Choisir"}</span>
              </button>
            </div>
            <div className="space-y-1">
              <Label htmlFor="advance-amount">Montant de l&apos;avance (TND) *</Label>
              <DecimalInput
                negative
                id="advance-amount"
                placeholder="0.000"
                value={amountText}
                onChange={(event) => setAmountText(event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="advance-date">Date de l&apos;avance *</Label>
              <DatePicker id="advance-date" value={date} onChange={setDate} allowClear={false} />
            </div>
            <IncomingPaymentFields value={payment} onChange={setPayment} bankAccounts={accounts.value} accountsRead={accounts} tone="amber" />
            <div className="space-y-1">
              <Label htmlFor="advance-notes">Notes / Observations</Label>
              <Input
                id="advance-notes"
                placeholder="Notes ou observations éventuelles..."
                value={notes}
                onChange={(event) => setNotes(event.target.value)}
              />
            </div>
            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
          </div>
          <DialogFooter>
            <Button variant="outline" disabled={saving} onClick={onClose}>
              Annuler
            </Button>
            <Button className="bg-amber-700 hover:bg-amber-800" disabled={saving} onClick={() => void save()}>
              {saving ? "Enregistrement..." : "Enregistrer l'avance"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <ClientPickerDialog
        isOpen={pickerOpen}
        onClose={() => setPickerOpen(false)}
        onSelect={(picked) => {
          setClient(picked);
          setError("");
        }}
      />
    </>
  );
}
