// The "Client *" field of a sales editor: a button with the chosen client's display name that opens
// the client picker.
//
// Use: `<ClientChooser id="quote-client" client={client} onChoose={setClient} disabled={saving} />`; the
// chosen value is an `EditorClient`, built from a picked client or a loaded header by `editorClientOf`.
import { useState } from "react";
import { Button, Label } from "../../../kit";
import { clientDisplayName } from "../../../data/clientName";
import { ClientPickerDialog } from "../../../clients/screens";

export interface EditorClient {
  id: number;
  nom: string | null;
  societe: string | null;
  ville: string | null;
  pays: string | null;
  num_tel: string | null;
  email: string | null;
}

const textOrNull = (value: unknown) => (value === null || value === undefined ? null : String(value));

// From a picked client (`id`) or from an editor header whose client id is `c_id`.
export function editorClientOf(source: Record<string, unknown>, idKey: "id" | "c_id" = "id"): EditorClient {
  return {
    id: Number(source[idKey]),
    nom: textOrNull(source.nom),
    societe: textOrNull(source.societe),
    ville: textOrNull(source.ville),
    pays: textOrNull(source.pays),
    num_tel: textOrNull(source.num_tel),
    email: textOrNull(source.email),
  };
}

export interface ClientChooserProps {
  id: string;
  client: EditorClient | null;
  onChoose: (client: EditorClient) => void;
  disabled?: boolean;
}

export function ClientChooser({ id, client, onChoose, disabled = false }: ClientChooserProps) {
  const [open, setOpen] = useState(false);
  return (
    <div className="space-y-1">
      {/* Not tied to the button: the button's name stays the client shown. */}
      <Label id={`${id}-label`}>Client *</Label>
      <Button id={id} type="button" aria-describedby={`${id}-label`} variant="outline" className="w-full justify-start" disabled={disabled} onClick={() => setOpen(true)}>
        {client ? clientDisplayName(client) : "Cliquer pour choisir un client…"}
      </Button>
      <ClientPickerDialog
        isOpen={open}
        onClose={() => setOpen(false)}
        onSelect={(picked) => onChoose(editorClientOf(picked as unknown as Record<string, unknown>))}
      />
    </div>
  );
}
