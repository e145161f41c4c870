import { useEffect, useState } from "react";
import { message as showMessage } from "../../../host/dialog";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  depenseCompteLabel,
  depensePaymentTypeLabel,
  expenseCounterparty,
  expenseDisplayFieldsOf,
  expenseDisplayLabel,
  updateExpense,
  type ExpenseListRow,
} from "../../expenses/expenses";
import {
  editExpenseForm,
  editExpenseRefusal,
  editsInstrumentFields,
  expenseUpdateInput,
  type EditExpenseForm,
} from "./expenseForms";
import { failureText } from "../../../host/failureText";

function ReadOnly({ id, label, value }: { id: string; label: string; value: string }) {
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} readOnly value={value} className="bg-muted" />
    </div>
  );
}

// Amount and date of any expense, and reference and due date of one not paid in cash; the service
// keeps the linked invoice, refunds, movements and instrument in step.
export function ExpenseEditDialog({ row, onClose, onSaved }: { row: ExpenseListRow | null; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState<EditExpenseForm | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(row ? editExpenseForm(row) : null);
  }, [row]);

  if (!row || !form) return null;
  const set = <K extends keyof EditExpenseForm>(key: K, value: EditExpenseForm[K]) => setForm({ ...form, [key]: value });
  const fields = expenseDisplayFieldsOf(row);
  const instrumentFields = editsInstrumentFields(row);

  const save = async () => {
    const refusal = editExpenseRefusal(form);
    if (refusal) {
      await showMessage(refusal);
      return;
    }
    setSaving(true);
    try {
      await updateExpense(expenseUpdateInput(row, form));
      onSaved();
    } catch (failure) {
      console.error("Error updating expense:", failure);
      await showMessage(failureText(failure, "Erreur lors de la modification."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Modifier la dépense</DialogTitle>
          <DialogDescription>
            Le montant et la date sont modifiables. Pour les paiements par Chèque, Virement ou Traite, l'échéance et la référence sont
            aussi modifiables. Les documents liés et les mouvements de trésorerie sont mis à jour automatiquement.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <ReadOnly id="edit-dep-libelle" label="Libellé" value={expenseDisplayLabel(fields)} />
          <ReadOnly id="edit-dep-partie" label="Partie prenante" value={expenseCounterparty(fields)} />
          <div className="grid grid-cols-2 gap-3">
            <ReadOnly id="edit-dep-mode" label="Mode de paiement" value={depensePaymentTypeLabel(row.type_reglement)} />
            <ReadOnly id="edit-dep-compte" label="Compte" value={depenseCompteLabel(row.compte)} />
          </div>
          {(row.banque || row.ccb_num) && (
            <div className="grid grid-cols-2 gap-3">
              {row.banque && <ReadOnly id="edit-dep-banque" label="Banque" value={row.banque} />}
              {row.ccb_num && <ReadOnly id="edit-dep-ccb" label="N° CCB" value={row.ccb_num} />}
            </div>
          )}
          {instrumentFields && (
            <>
              <div className="space-y-1">
                <Label htmlFor="edit-dep-reference">Référence</Label>
                <Input
                  id="edit-dep-reference"
                  placeholder="N° chèque / virement…"
                  value={form.reference}
                  onChange={(event) => set("reference", event.target.value)}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="edit-dep-echeance">Échéance</Label>
                <DatePicker id="edit-dep-echeance" value={form.echeance} onChange={(value) => set("echeance", value)} />
              </div>
            </>
          )}
          <div className="space-y-1">
            <Label htmlFor="edit-dep-date">Date *</Label>
            <DatePicker id="edit-dep-date" value={form.date} onChange={(value) => set("date", value)} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-dep-montant">Montant TTC *</Label>
            <DecimalInput
              negative
              id="edit-dep-montant"
              value={form.montant_ttc}
              onChange={(event) => set("montant_ttc", event.target.value)}
            />
          </div>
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
