import { useEffect, useRef, useState } from "react";
import { List } from "lucide-react";
import { message as showMessage } from "../../../host/dialog";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { OutgoingPaymentFields } from "../payments/OutgoingPaymentFields";
import { useBankAccounts } from "../useBankAccounts";
import { createExpense } from "../../expenses/expenses";
import { ExpenseLabelPicker } from "./ExpenseLabelPicker";
import {
  emptyNewExpense,
  newExpenseInput,
  newExpenseRefusal,
  type NewExpenseForm,
  type OutgoingPaymentValue,
} from "./expenseForms";
import { failureText } from "../../../host/failureText";

export interface NewExpenseDialogProps {
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
  // A label renamed in the picker: the list shows the new name.
  onLibelleRenamed: () => void;
}

// A manual expense: its label from the catalogue, its amount, and how it was paid.
export function NewExpenseDialog({ open, onClose, onSaved, onLibelleRenamed }: NewExpenseDialogProps) {
  const [form, setForm] = useState<NewExpenseForm>(() => emptyNewExpense().form);
  const [payment, setPayment] = useState<OutgoingPaymentValue>(() => emptyNewExpense().payment);
  const accounts = useBankAccounts(open);
  const bankAccounts = accounts.value;
  const [pickerOpen, setPickerOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);

  useEffect(() => {
    if (!open) return;
    const empty = emptyNewExpense();
    setForm(empty.form);
    setPayment(empty.payment);
  }, [open]);

  const set = <K extends keyof NewExpenseForm>(key: K, value: NewExpenseForm[K]) => setForm((previous) => ({ ...previous, [key]: value }));
  const setPay = <K extends keyof OutgoingPaymentValue>(key: K, value: OutgoingPaymentValue[K]) =>
    setPayment((previous) => ({ ...previous, [key]: value }));

  const save = async () => {
    // A second click while the first is saving would book the expense twice; the ref holds before
    // the disabled buttons are drawn.
    if (savingNow.current) return;
    const refusal = newExpenseRefusal(form, payment);
    if (refusal) {
      await showMessage(refusal);
      return;
    }
    savingNow.current = true;
    setSaving(true);
    try {
      await createExpense(newExpenseInput(form, payment, bankAccounts));
      onSaved();
    } catch (failure) {
      console.error("Error creating expense:", failure);
      await showMessage(failureText(failure, "Erreur lors de l'enregistrement."));
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  };

  return (
    <>
      <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
        <DialogContent className="max-w-2xl">
          <DialogHeader>
            <DialogTitle>Nouvelle dépense</DialogTitle>
            <DialogDescription>
              Choisissez le mode de paiement et complétez les champs affichés (comme pour un règlement facture client).
            </DialogDescription>
          </DialogHeader>
          <div className="space-y-3">
            <div className="space-y-1">
              <Label htmlFor="dep-date">Date *</Label>
              <DatePicker id="dep-date" value={form.date} onChange={(value) => set("date", value)} allowClear={false} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="dep-libelle">Libellé *</Label>
              <div className="flex gap-2">
                <Input id="dep-libelle" readOnly placeholder="Choisir ou créer un libellé…" value={form.libelle} />
                <Button type="button" variant="outline" onClick={() => setPickerOpen(true)}>
                  <List aria-hidden="true" />
                  Choisir…
                </Button>
              </div>
            </div>
            <div className="space-y-1">
              <Label htmlFor="dep-partie">Partie prenante</Label>
              <Input id="dep-partie" value={form.partie_prenante} onChange={(event) => set("partie_prenante", event.target.value)} />
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1">
                <Label htmlFor="dep-montant">Montant TTC *</Label>
                <DecimalInput
                  negative
                  id="dep-montant"
                  value={form.montant_ttc}
                  onChange={(event) => set("montant_ttc", event.target.value)}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="dep-tva">Valeur TVA</Label>
                <DecimalInput
                  id="dep-tva"
                  value={form.valeur_tva}
                  onChange={(event) => set("valeur_tva", event.target.value)}
                />
              </div>
            </div>
            <OutgoingPaymentFields
              method={payment.method}
              onMethodChange={(method) => setPay("method", method)}
              bankAccounts={bankAccounts}
              accountsRead={accounts}
              bankAccountId={payment.bankAccountId}
              onBankAccountIdChange={(id) => setPay("bankAccountId", id)}
              ccb={payment.ccb}
              onCcbChange={(ccb) => setPay("ccb", ccb)}
              reference={payment.reference}
              onReferenceChange={(reference) => setPay("reference", reference)}
              echeance={payment.echeance}
              onEcheanceChange={(echeance) => setPay("echeance", echeance)}
              fieldIdPrefix="dep"
            />
          </div>
          <DialogFooter>
            <Button variant="outline" disabled={saving} onClick={onClose}>
              Annuler
            </Button>
            <Button disabled={saving} onClick={() => void save()}>
              Enregistrer
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <ExpenseLabelPicker
        isOpen={pickerOpen}
        onClose={() => setPickerOpen(false)}
        onSelect={(label) => set("libelle", label)}
        onLibelleRenamed={onLibelleRenamed}
      />
    </>
  );
}
