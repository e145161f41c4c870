import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { BankAccountSelect } from "../BankAccountSelect";
import type { ReadState } from "../../../kit/useRead";
import type { BankAccount } from "../../cash/bankAccounts";
import type { ReglementListRow } from "../../payments/reglementList";
import { updateReglement } from "../../payments/reglementChanges";
import { paymentMethodLabel } from "./reglementFilters";
import { failureText } from "../../../host/failureText";

interface EditForm {
  date: string;
  // As typed; read by the typed-number rule on save.
  amount: string;
  reference: string;
  bank: string;
  ccb: string;
  due_date: string;
  bank_account_destination_id: number | "";
}

function formOf(row: ReglementListRow): EditForm {
  return {
    date: (row.date ?? "").slice(0, 10) || toLocalIsoDate(),
    amount: String(Number(row.amount) || 0),
    reference: row.reference ?? "",
    bank: row.bank ?? "",
    ccb: row.ccb ?? "",
    due_date: (row.due_date ?? "").slice(0, 10),
    bank_account_destination_id: row.bank_account_destination_id ?? "",
  };
}

const orNull = (text: string) => (text === "" ? null : text);

export function ReglementEditDialog({
  row,
  bankAccounts,
  accountsRead,
  onClose,
  onSaved,
}: {
  row: ReglementListRow | null;
  bankAccounts: BankAccount[];
  accountsRead?: ReadState;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState<EditForm | null>(null);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(row ? formOf(row) : null);
    setError("");
  }, [row]);

  if (!row || !form) return null;
  const set = <K extends keyof EditForm>(key: K, value: EditForm[K]) => setForm({ ...form, [key]: value });
  const text = (key: "reference" | "bank" | "ccb", label: string) => (
    <div className="space-y-1">
      <Label htmlFor={`edit-${key}`}>{label}</Label>
      <Input id={`edit-${key}`} value={form[key]} onChange={(event) => set(key, event.target.value)} />
    </div>
  );
  const dueDate = (
    <div className="space-y-1">
      <Label htmlFor="edit-due-date">Échéance</Label>
      <DatePicker id="edit-due-date" value={form.due_date} onChange={(value) => set("due_date", value)} />
    </div>
  );

  const save = async () => {
    // Negatives are read so that the amount's own refusal names them.
    const unreadable = typedNumberRefusal(form.amount, { negative: true });
    const amount = readTypedAmount(form.amount, { negative: true }) ?? 0;
    if (unreadable || !(amount > 0)) {
      setError(unreadable ?? "Le montant doit être positif.");
      return;
    }
    setSaving(true);
    try {
      await updateReglement({
        id: row.id,
        date: form.date,
        amount,
        reference: orNull(form.reference),
        bank: orNull(form.bank),
        ccb: orNull(form.ccb),
        due_date: orNull(form.due_date),
        bank_account_destination_id: form.bank_account_destination_id === "" ? null : form.bank_account_destination_id,
      });
      onSaved();
    } catch (failure) {
      console.error("Error updating reglement:", failure);
      setError(failureText(failure, "Erreur lors de la modification du règlement."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Modifier le règlement</DialogTitle>
          <DialogDescription>{`${row.client_name} — ${paymentMethodLabel(row.payment_method)}`}</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="edit-date">Date *</Label>
            <DatePicker id="edit-date" value={form.date} onChange={(value) => set("date", value)} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-amount">Montant (TND) *</Label>
            <DecimalInput
              negative
              id="edit-amount"
              value={form.amount}
              onChange={(event) => set("amount", event.target.value)}
            />
          </div>
          {row.payment_method === "check" && (
            <>
              {dueDate}
              {text("reference", "Référence")}
              {text("ccb", "CCB")}
              {text("bank", "Banque")}
            </>
          )}
          {row.payment_method === "traite" && (
            <>
              {dueDate}
              {text("reference", "Référence")}
            </>
          )}
          {row.payment_method === "transfer" && (
            <>
              {text("reference", "Référence")}
              {text("bank", "Banque")}
              <div className="space-y-1">
                <Label htmlFor="edit-account">Compte bancaire destination</Label>
                <BankAccountSelect
                  id="edit-account"
                  value={form.bank_account_destination_id}
                  onChange={(value) => set("bank_account_destination_id", value)}
                  bankAccounts={bankAccounts}
                  accountsRead={accountsRead}
                  placeholder="— Choisir un compte —"
                />
              </div>
            </>
          )}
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
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
