import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { positiveAmount } from "../../../data/money";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { BankAccount } from "../../cash/bankAccounts";
import { updateRecette, type RecetteListRow } from "../../receipts/recettes";
import { FormError } from "../FormError";
import { BankAccountSelect } from "../BankAccountSelect";
import { incomingPaymentMethodOptions, validateIncomingPayment, type IncomingPaymentMethodValue } from "../payments/incomingPayment";
import { recetteMethodLabels } from "./recetteDisplay";
import { failureText } from "../../../host/failureText";

interface EditForm {
  date: string;
  libelle: string;
  partieVersante: string;
  // As typed; read by the typed-number rule on save.
  montant: string;
  reference: string;
  bank: string;
  ccb: string;
  dueDate: string;
  bankAccountId: number | "";
}

function formOf(row: RecetteListRow, bankAccounts: BankAccount[]): EditForm {
  return {
    date: (row.date ?? "").slice(0, 10) || toLocalIsoDate(),
    libelle: row.libelle ?? "",
    partieVersante: row.partie_versante ?? "",
    montant: String(Number(row.montant) || 0),
    reference: row.reference ?? "",
    bank: row.bank ?? "",
    ccb: row.ccb ?? "",
    dueDate: (row.due_date ?? "").slice(0, 10),
    bankAccountId: row.bank_account_id ?? bankAccounts[0]?.id ?? "",
  };
}

const trimmedOrNull = (text: string) => text.trim() || null;

const isIncomingMethod = (method: string): method is IncomingPaymentMethodValue =>
  incomingPaymentMethodOptions.some((option) => option.value === method);

// The details the stored method needs, checked as the creation form checks them.
function detailsRefusal(method: string, form: EditForm): string | null {
  if (!isIncomingMethod(method)) return null;
  const { reference, bank, dueDate, ccb, bankAccountId } = form;
  return validateIncomingPayment({ method, reference, bank, dueDate, ccb, bankDestinationId: bankAccountId });
}

// Changes a receipt within its stored method, which cannot be changed here.
export function RecetteEditDialog({
  row,
  bankAccounts,
  onClose,
  onSaved,
}: {
  row: RecetteListRow | null;
  bankAccounts: BankAccount[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState<EditForm | null>(null);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(row ? formOf(row, bankAccounts) : null);
    setError("");
    // eslint-disable-next-line react-hooks/exhaustive-deps -- filled from the line when it opens only
  }, [row]);

  if (!row || !form) return null;
  const method = row.payment_method;
  const set = <K extends keyof EditForm>(key: K, value: EditForm[K]) => setForm({ ...form, [key]: value });
  const text = (key: "libelle" | "partieVersante" | "reference" | "bank" | "ccb", label: string) => (
    <div className="space-y-1">
      <Label htmlFor={`recette-edit-${key}`}>{label}</Label>
      <Input id={`recette-edit-${key}`} value={form[key]} onChange={(event) => set(key, event.target.value)} />
    </div>
  );
  const dueDate = (
    <div className="space-y-1">
      <Label htmlFor="recette-edit-due-date">Échéance *</Label>
      <DatePicker id="recette-edit-due-date" value={form.dueDate} onChange={(value) => set("dueDate", value)} />
    </div>
  );

  const save = async () => {
    setError("");
    if (!form.date) return setError("La date est obligatoire.");
    if (!form.libelle.trim()) return setError("Le libellé est obligatoire.");
    // Negatives are read so that the amount's own refusal names them.
    const unreadable = typedNumberRefusal(form.montant, { negative: true });
    if (unreadable) return setError(unreadable);
    const montant = positiveAmount(readTypedAmount(form.montant, { negative: true }));
    if (montant === null) return setError("Le montant doit être strictement supérieur à 0.");
    const refusal = detailsRefusal(method, form);
    if (refusal) return setError(refusal);
    setSaving(true);
    try {
      await updateRecette({
        id: row.id,
        date: form.date,
        libelle: form.libelle.trim(),
        partie_versante: trimmedOrNull(form.partieVersante),
        reference: trimmedOrNull(form.reference),
        bank: trimmedOrNull(form.bank),
        ccb: trimmedOrNull(form.ccb),
        due_date: form.dueDate || null,
        bank_account_id: method === "transfer" && form.bankAccountId !== "" ? form.bankAccountId : null,
        montant,
      });
      onSaved();
    } catch (failure) {
      console.error("Error updating recette:", failure);
      setError(failureText(failure, "Erreur lors de la modification de la recette."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Modifier la recette</DialogTitle>
          <DialogDescription>{`${row.libelle} — ${recetteMethodLabels[method]?.label ?? method}`}</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="recette-edit-date">Date *</Label>
            <DatePicker id="recette-edit-date" value={form.date} onChange={(value) => set("date", value)} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="recette-edit-montant">Montant (TND) *</Label>
            <DecimalInput
              negative
              id="recette-edit-montant"
              value={form.montant}
              onChange={(event) => set("montant", event.target.value)}
            />
          </div>
          {text("libelle", "Libellé *")}
          {text("partieVersante", "Partie versante")}
          {method === "check" && (
            <>
              {dueDate}
              {text("reference", "Numéro de chèque *")}
              {text("ccb", "CCB")}
              {text("bank", "Banque *")}
            </>
          )}
          {method === "traite" && (
            <>
              {dueDate}
              {text("reference", "Numéro de traite *")}
            </>
          )}
          {method === "transfer" && (
            <>
              {text("reference", "Référence *")}
              {text("bank", "Banque émettrice *")}
              <div className="space-y-1">
                <Label htmlFor="recette-edit-account">Compte bancaire destination *</Label>
                <BankAccountSelect
                  id="recette-edit-account"
                  value={form.bankAccountId}
                  onChange={(value) => set("bankAccountId", value)}
                  bankAccounts={bankAccounts}
                  placeholder="— Choisir un compte —"
                />
              </div>
            </>
          )}
          <FormError text={error} />
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
