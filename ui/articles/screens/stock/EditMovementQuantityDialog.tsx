// Changes the quantity of one movement typed by hand; the stock moves by the difference.
import { useEffect, useState } from "react";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Label,
} from "../../../kit";
import { updateConsumableMovementQuantity } from "../../services/consumableLedger";
import { updateStockMovementQuantity } from "../../services/stockLedger";
import type { StockMovementRow } from "../../services/types";
import { readQuantity } from "./stockLines";
import { failureText } from "../../../host/failureText";

export interface EditMovementQuantityDialogProps {
  movement: StockMovementRow | null;
  onClose: () => void;
  onSaved: () => void;
}

export function EditMovementQuantityDialog({ movement, onClose, onSaved }: EditMovementQuantityDialogProps) {
  const [quantity, setQuantity] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setQuantity(movement ? String(movement.quantity) : "");
    setError("");
  }, [movement]);

  const save = async () => {
    if (!movement) return;
    const value = readQuantity(quantity);
    if (!Number.isFinite(value) || value <= 0) {
      setError("La quantité doit être supérieure à 0.");
      return;
    }
    setSaving(true);
    try {
      if (movement.is_consumable) await updateConsumableMovementQuantity(movement.id, value);
      else await updateStockMovementQuantity(movement.id, value);
      onClose();
      onSaved();
    } catch (failure) {
      console.error("Failed to update movement:", failure);
      setError(failureText(failure, "Erreur lors de la modification."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={movement !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>Modifier la quantité</DialogTitle>
        </DialogHeader>
        <div className="space-y-3">
          <div>
            <Label>Article</Label>
            <p className="font-medium">{movement?.product_name}</p>
          </div>
          <div>
            <Label>Quantité actuelle</Label>
            <p>{movement?.quantity}</p>
          </div>
          <div className="space-y-2">
            <Label htmlFor="movement-quantity">
              Nouvelle quantité <span className="text-red-600">*</span>
            </Label>
            <DecimalInput
              id="movement-quantity"
              negative
              autoFocus
              value={quantity}
              onChange={(event) => setQuantity(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  void save();
                }
              }}
            />
          </div>
          {error ? <p className="text-sm text-red-600">{error}</p> : null}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            Annuler
          </Button>
          <Button type="button" disabled={saving || quantity === ""} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
