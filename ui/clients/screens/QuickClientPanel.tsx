// "Nouveau client rapide": the few fields needed to create a client from the picker.
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import { Button, Input, Label } from "../../kit";
import type { ClientFields } from "../services/clients";

export interface QuickClientPanelProps {
  values: ClientFields;
  saving: boolean;
  onChange: (values: ClientFields) => void;
  onCancel: () => void;
  onCreate: () => void;
}

const FIELDS: { key: keyof ClientFields; label: string; placeholder: string; wide?: boolean }[] = [
  { key: "societe", label: `${clientNameLabel} *`, placeholder: "Nom ou raison sociale" },
  { key: "nom", label: `${clientManagerLabel} *`, placeholder: "Nom du gérant" },
  { key: "num_tel", label: "Téléphone", placeholder: "+216 XX XXX XXX" },
  { key: "ville", label: "Ville", placeholder: "Tunis" },
  { key: "identifiant", label: "Identifiant (MF ou CIN)", placeholder: "ex. 1234567A ou CIN", wide: true },
];

export function QuickClientPanel({ values, saving, onChange, onCancel, onCreate }: QuickClientPanelProps) {
  return (
    <div className="space-y-3 rounded-md border bg-muted/30 p-4">
      <h3 className="font-semibold">Nouveau client rapide</h3>
      <div className="grid grid-cols-2 gap-3">
        {FIELDS.map(({ key, label, placeholder, wide }) => (
          <div key={key} className={wide ? "col-span-2 space-y-1" : "space-y-1"}>
            <Label htmlFor={`quick-client-${key}`}>{label}</Label>
            <Input
              id={`quick-client-${key}`}
              placeholder={placeholder}
              value={values[key]}
              onChange={(event) => onChange({ ...values, [key]: event.currentTarget.value })}
            />
          </div>
        ))}
      </div>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onCancel}>
          Annuler
        </Button>
        <Button type="button" disabled={saving} onClick={onCreate}>
          {saving ? "Enregistrement..." : "Créer & Sélectionner"}
        </Button>
      </div>
    </div>
  );
}
