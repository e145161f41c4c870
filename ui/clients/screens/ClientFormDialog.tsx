// The creation and edit form of one client.
import { useRef, type FormEvent } from "react";
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "../../kit";
import type { ClientFields } from "../services/clients";
import { reportFirstEmpty } from "./requiredField";

export interface ClientFormDialogProps {
  open: boolean;
  editing: boolean;
  values: ClientFields;
  saving: boolean;
  onChange: (values: ClientFields) => void;
  onCancel: () => void;
  onSave: () => void;
}

const FIELDS: { key: keyof ClientFields; label: string; type?: string; placeholder?: string }[] = [
  { key: "societe", label: `${clientNameLabel} *` },
  { key: "nom", label: `${clientManagerLabel} *` },
  { key: "identifiant", label: "Identifiant (MF ou CIN)", placeholder: "ex. 1234567A ou CIN" },
  { key: "ville", label: "Ville" },
  { key: "pays", label: "Pays" },
  { key: "num_tel", label: "Numéro de téléphone" },
  { key: "email", label: "Email", type: "email" },
];

export function ClientFormDialog({ open, editing, values, saving, onChange, onCancel, onSave }: ClientFormDialogProps) {
  const societeRef = useRef<HTMLInputElement>(null);
  const nomRef = useRef<HTMLInputElement>(null);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (saving || !reportFirstEmpty([societeRef.current, nomRef.current])) return;
    onSave();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{editing ? "Modifier le client" : "Nouveau client"}</DialogTitle>
          <DialogDescription>Remplissez les informations du client</DialogDescription>
        </DialogHeader>
        <form noValidate onSubmit={submit} className="space-y-3">
          {FIELDS.map(({ key, label, type, placeholder }) => (
            <div key={key} className="space-y-1">
              <Label htmlFor={`client-${key}`}>{label}</Label>
              <Input
                id={`client-${key}`}
                ref={key === "societe" ? societeRef : key === "nom" ? nomRef : undefined}
                type={type ?? "text"}
                required={key === "societe" || key === "nom"}
                placeholder={placeholder}
                value={values[key]}
                onChange={(event) => {
                  event.currentTarget.setCustomValidity("");
                  onChange({ ...values, [key]: event.currentTarget.value });
                }}
              />
            </div>
          ))}
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onCancel}>
              Annuler
            </Button>
            <Button type="submit" disabled={saving}>
              Enregistrer
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
