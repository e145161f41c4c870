// The confirmation before a client is removed.
import { clientDisplayName } from "../../data/clientName";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../kit";
import type { ClientRecord } from "../services/clients";

export interface ClientDeleteDialogProps {
  client: ClientRecord | null;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ClientDeleteDialog({ client, onCancel, onConfirm }: ClientDeleteDialogProps) {
  return (
    <Dialog open={client !== null} onOpenChange={(next) => !next && onCancel()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Confirmer la suppression</DialogTitle>
          <DialogDescription>
            {"Êtes-vous sûr de vouloir supprimer le client "}
            <strong>&quot;{clientDisplayName(client)}&quot;</strong>
            {"? Cette action est irréversible."}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button type="button" variant="destructive" onClick={onConfirm}>
            Confirmer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
