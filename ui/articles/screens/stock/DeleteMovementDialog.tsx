// Confirms and runs the removal of one movement or of a whole group, with its stock effect reversed.
import { useState } from "react";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../../../kit";
import { deleteConsumableMovement } from "../../services/consumableLedger";
import { deleteStockMovementGroup } from "../../services/stockGroups";
import { deleteStockMovement } from "../../services/stockLedger";
import type { StockMovementRow } from "../../services/types";
import { movementReferenceText } from "./movementDisplay";
import { failureText } from "../../../host/failureText";

export interface DeleteMovementDialogProps {
  movement: StockMovementRow | null;
  onClose: () => void;
  onDeleted: () => void;
}

export function DeleteMovementDialog({ movement, onClose, onDeleted }: DeleteMovementDialogProps) {
  const [deleting, setDeleting] = useState(false);
  const isGroup = Boolean(movement?.is_group);
  const manyLines = isGroup && (movement?.line_count ?? 0) > 1;

  const confirm = async () => {
    if (!movement) return;
    setDeleting(true);
    try {
      if (movement.is_group) await deleteStockMovementGroup(movement.id);
      else if (movement.is_consumable) await deleteConsumableMovement(movement.id);
      else await deleteStockMovement(movement.id);
      onClose();
      onDeleted();
    } catch (error) {
      console.error("Failed to delete movement:", error);
      await showMessage(failureText(error, "Erreur lors de la suppression du mouvement."));
      onClose();
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Dialog open={movement !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>Supprimer le mouvement</DialogTitle>
          <DialogDescription>
            {isGroup
              ? "Êtes-vous sûr de vouloir supprimer l'ensemble de ce mouvement ? Tous ses articles seront supprimés et le stock de chaque article sera rétabli."
              : "Êtes-vous sûr de vouloir supprimer ce mouvement ? Cette action modifiera le stock de l'article."}
          </DialogDescription>
        </DialogHeader>
        {movement ? (
          <div className="space-y-1 text-sm">
            {manyLines ? (
              <p>
                <strong>Articles :</strong> {`${movement.line_count} articles`}
              </p>
            ) : (
              <p>
                <strong>Article :</strong> {movement.product_name}
              </p>
            )}
            <p>
              <strong>Source :</strong> {movementReferenceText(movement)}
            </p>
            <p>
              <strong>Quantité :</strong> {movement.quantity}
            </p>
          </div>
        ) : null}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            Annuler
          </Button>
          <Button type="button" variant="destructive" disabled={deleting} onClick={() => void confirm()}>
            {deleting ? "Suppression…" : "Confirmer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
