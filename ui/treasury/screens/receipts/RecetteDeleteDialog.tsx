import { useState } from "react";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import { deleteRecette, type RecetteListRow } from "../../receipts/recettes";
import { failureText } from "../../../host/failureText";

// Deleting a receipt takes back its booking: movements and instrument go with it.
export function RecetteDeleteDialog({ row, onClose, onDeleted }: { row: RecetteListRow | null; onClose: () => void; onDeleted: () => void }) {
  const [deleting, setDeleting] = useState(false);
  if (!row) return null;

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteRecette(row.id);
      onDeleted();
    } catch (failure) {
      console.error("Error deleting recette:", failure);
      await showMessage(failureText(failure, "Erreur lors de la suppression de la recette."));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !deleting && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Supprimer la recette</DialogTitle>
          <DialogDescription>
            Êtes-vous sûr de vouloir supprimer cette recette de <strong>{formatAmount(row.montant)}</strong> ?
            <span className="mt-2 block text-red-600">
              Cette action annulera également tout mouvement de trésorerie ou instrument en portefeuille associé.
            </span>
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" disabled={deleting} onClick={onClose}>
            Annuler
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={() => void remove()}>
            {deleting ? "Suppression..." : "Confirmer la suppression"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
