import { useEffect, useState } from "react";
import { TrendingUp } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { positiveAmount } from "../../../data/money";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { BankAccount } from "../../cash/bankAccounts";
import { createRecette } from "../../receipts/recettes";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "../payments/incomingPayment";
import { IncomingPaymentFields } from "../payments/IncomingPaymentFields";
import { FormError } from "../FormError";
import { failureText } from "../../../host/failureText";

const trimmedOrUndefined = (text: string) => text.trim() || undefined;

// A new receipt with its payment method; its cash, bank or portfolio booking is written with it.
export function RecetteCreateDialog({
  open,
  bankAccounts,
  onClose,
  onSaved,
}: {
  open: boolean;
  bankAccounts: BankAccount[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const [date, setDate] = useState(toLocalIsoDate());
  const [libelle, setLibelle] = useState("");
  const [partieVersante, setPartieVersante] = useState("");
  const [montant, setMontant] = useState("");
  const [payment, setPayment] = useState<IncomingPaymentValue>(emptyIncomingPayment);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  // Every opening starts from a fresh form; the accounts are those listed when it opens.
  useEffect(() => {
    if (!open) return;
    setDate(toLocalIsoDate());
    setLibelle("");
    setPartieVersante("");
    setMontant("");
    setPayment({ ...emptyIncomingPayment(), bankDestinationId: bankAccounts[0]?.id ?? "" });
    setError("");
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the form is reset on opening only
  }, [open]);

  const refusal = (): string | null => {
    if (!date) return "La date est obligatoire.";
    if (!libelle.trim()) return "Le libellé est obligatoire.";
    // Negatives are read so that the amount's own refusal names them.
    const unreadable = typedNumberRefusal(montant, { negative: true });
    if (unreadable) return unreadable;
    if (positiveAmount(readTypedAmount(montant, { negative: true })) === null) return "Le montant doit être un nombre strictement supérieur à 0.";
    return validateIncomingPayment(payment);
  };

  const save = async () => {
    setError("");
    const message = refusal();
    const amount = readTypedAmount(montant);
    if (message || !payment.method || amount === null) {
      setError(message ?? "");
      return;
    }
    setSaving(true);
    try {
      await createRecette({
        date,
        libelle: libelle.trim(),
        partie_versante: trimmedOrUndefined(partieVersante),
        montant: amount,
        payment_method: payment.method,
        // As the sub-form holds them, whatever the method.
        reference: trimmedOrUndefined(payment.reference),
        bank: trimmedOrUndefined(payment.bank),
        ccb: trimmedOrUndefined(payment.ccb),
        due_date: payment.dueDate || undefined,
        bank_account_id: payment.method === "transfer" && payment.bankDestinationId !== "" ? payment.bankDestinationId : undefined,
      });
      onSaved();
    } catch (failure) {
      console.error("Error creating recette:", failure);
      setError(failureText(failure, "Erreur lors de l'enregistrement de la recette."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <TrendingUp className="h-5 w-5 text-green-600" aria-hidden="true" />
            Nouvelle recette
          </DialogTitle>
          <DialogDescription>
            Saisissez les informations de la recette. Les entrées de caisse, banque ou portefeuille seront automatiquement générées.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="recette-date">Date *</Label>
            <DatePicker id="recette-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="recette-libelle">Libellé *</Label>
            <Input
              id="recette-libelle"
              placeholder="Ex: Subvention, Remboursement assurance, Vente de matériel d'occasion..."
              value={libelle}
              onChange={(event) => setLibelle(event.target.value)}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="recette-partie">Partie versante</Label>
            <Input
              id="recette-partie"
              placeholder="Ex: Organisme, Partenaire, Compagnie X..."
              value={partieVersante}
              onChange={(event) => setPartieVersante(event.target.value)}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="recette-montant">Montant (TND) *</Label>
            <DecimalInput
              negative
              id="recette-montant"
              placeholder="0.000"
              value={montant}
              onChange={(event) => setMontant(event.target.value)}
            />
          </div>
          <div className="border-t pt-3">
            <IncomingPaymentFields value={payment} onChange={setPayment} bankAccounts={bankAccounts} tone="blue" />
          </div>
          <FormError text={error} />
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? "Enregistrement..." : "Enregistrer la recette"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
