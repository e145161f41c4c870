// A cheque or bill received outside any invoice, recorded into the portfolio or changed.
import { useEffect, useState } from "react";
import { User } from "lucide-react";
import { Button, DecimalInput, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { clientDisplayName } from "../../../data/clientName";
import { getClient } from "../../../clients/services/clients";
import { ClientPickerDialog } from "../../../clients/screens";
import { createOpeningInstrument, updateOpeningInstrument, type OpeningInstrumentRow } from "../../opening/openingSituation";
import { ErrorBox, SuccessBox } from "./FormBoxes";
import { InstrumentTypeToggle } from "./InstrumentTypeToggle";
import {
  checkOpeningInstrument,
  defaultOpeningInstrumentValues,
  openingInstrumentFormValues,
  openingInstrumentInput,
  type OpeningInstrumentFormValues,
} from "./openingForms";
import { useFormSave } from "./useFormSave";

export interface OpeningInstrumentFormProps {
  editing?: OpeningInstrumentRow | null;
  onSaved: () => void;
  onCancel?: () => void;
}

export function OpeningInstrumentForm({ editing, onSaved, onCancel }: OpeningInstrumentFormProps) {
  const [values, setValues] = useState<OpeningInstrumentFormValues>(() =>
    editing ? openingInstrumentFormValues(editing) : defaultOpeningInstrumentValues(),
  );
  const [pickerOpen, setPickerOpen] = useState(false);
  const { saving, error, success, save } = useFormSave(Boolean(editing), onSaved, "Erreur lors de l'enregistrement Vers Portefeuille:");
  const set = (change: Partial<OpeningInstrumentFormValues>) => setValues((current) => ({ ...current, ...change }));

  // The stored client, when it still exists, gives the current display name.
  useEffect(() => {
    if (!editing) return;
    setValues(openingInstrumentFormValues(editing));
    const clientId = editing.client_id;
    if (clientId === null || !(clientId > 0)) return;
    let current = true;
    getClient(clientId)
      .then((client) => {
        if (current && client) setValues((v) => ({ ...v, client }));
      })
      .catch((failure: unknown) => console.error(failure));
    return () => {
      current = false;
    };
  }, [editing]);

  const submit = () =>
    save(
      () => checkOpeningInstrument(values),
      () => {
        const input = openingInstrumentInput(values, editing);
        return editing ? updateOpeningInstrument(editing.id, input) : createOpeningInstrument(input);
      },
      () => setValues(defaultOpeningInstrumentValues()),
    );

  const isCheck = values.type === "check";
  // The picker stays outside the form: a submit inside it must not bubble to this form.
  return (
    <>
    <form
      className="space-y-4"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="space-y-1">
        <Label>Client *</Label>
        <div className="flex items-center gap-2">
          <div className="flex-1 rounded-md border px-3 py-2 text-sm">
            {values.client ? <strong>{clientDisplayName(values.client)}</strong> : <span className="text-muted-foreground">Aucun client sélectionné</span>}
          </div>
          <Button type="button" variant="outline" onClick={() => setPickerOpen(true)}>
            <User aria-hidden="true" />
            Choisir
          </Button>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="opening-date">Date *</Label>
          <DatePicker id="opening-date" value={values.date} onChange={(date) => set({ date })} allowClear={false} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="opening-amount">Montant (TND) *</Label>
          <DecimalInput
            negative
            id="opening-amount"
            placeholder="0.000"
            value={values.amount}
            onChange={(event) => set({ amount: event.target.value })}
          />
        </div>
      </div>
      <InstrumentTypeToggle value={values.type} onChange={(type) => set({ type })} />
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="opening-reference">Référence *</Label>
          <Input
            id="opening-reference"
            placeholder="N° chèque / traite"
            value={values.reference}
            onChange={(event) => set({ reference: event.target.value })}
          />
        </div>
        <div className="space-y-1">
          <Label htmlFor="opening-due-date">Échéance *</Label>
          <DatePicker id="opening-due-date" value={values.dueDate} onChange={(dueDate) => set({ dueDate })} allowClear={false} />
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="opening-bank">{isCheck ? "Banque (émetteur) *" : "Banque (émetteur)"}</Label>
          <Input id="opening-bank" placeholder="Nom de la banque" value={values.bank} onChange={(event) => set({ bank: event.target.value })} />
        </div>
        {isCheck && (
          <div className="space-y-1">
            <Label htmlFor="opening-ccb">CCB</Label>
            <Input id="opening-ccb" placeholder="N° de compte" value={values.ccb} onChange={(event) => set({ ccb: event.target.value })} />
          </div>
        )}
      </div>
      {success && (
        <SuccessBox
          text={editing ? "Modifications enregistrées avec succès." : "Instrument enregistré avec succès — visible dans Trésorerie → Portefeuille."}
        />
      )}
      {error && <ErrorBox text={error} />}
      <div className="flex justify-end gap-2">
        {editing && onCancel && (
          <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
            Annuler
          </Button>
        )}
        <Button type="submit" disabled={saving} className="bg-amber-700 hover:bg-amber-800">
          {saving ? "Enregistrement…" : editing ? "Enregistrer les modifications" : "Enregistrer dans le portefeuille"}
        </Button>
      </div>
    </form>
      <ClientPickerDialog
        isOpen={pickerOpen}
        onClose={() => setPickerOpen(false)}
        onSelect={(client) => {
          set({ client });
          setPickerOpen(false);
        }}
      />
    </>
  );
}
