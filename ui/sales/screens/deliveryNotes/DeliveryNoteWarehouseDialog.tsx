// Moves a finalized delivery note's goods to another warehouse: its exits are reversed on the old
// warehouse and booked again on the new one. The choice starts empty at each opening.
import { useEffect, useState } from "react";
import type { Warehouse } from "../../../articles/services/types";
import { changeDeliveryNoteWarehouse } from "../../../articles/services/stockLedger";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label, NativeSelect } from "../../../kit";
import { failureText } from "../../../host/failureText";

export interface WarehouseDialogNote {
  id: number;
  document_number: string;
  warehouse_id: number | null;
  warehouse_name: string | null;
}

export interface DeliveryNoteWarehouseDialogProps {
  note: WarehouseDialogNote | null;
  warehouses: Warehouse[];
  defaultWarehouseId: number | null;
  onClose: () => void;
  onChanged: () => void;
}

export function DeliveryNoteWarehouseDialog({ note, warehouses, defaultWarehouseId, onClose, onChanged }: DeliveryNoteWarehouseDialogProps) {
  const [chosen, setChosen] = useState("");
  const [running, setRunning] = useState(false);

  useEffect(() => {
    if (note) setChosen("");
  }, [note]);

  const change = async () => {
    if (!note || chosen === "" || running) return;
    setRunning(true);
    try {
      await changeDeliveryNoteWarehouse(note.id, Number(chosen));
      onClose();
      onChanged();
      await showMessage("Entrepôt changé avec succès");
    } catch (error) {
      console.error("Failed to change warehouse:", error);
      await showMessage(failureText(error, "Erreur lors du changement d'entrepôt"));
    } finally {
      setRunning(false);
    }
  };

  return (
    <Dialog open={note !== null} onOpenChange={(open) => !open && !running && onClose()}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Changer l'entrepôt</DialogTitle>
          <DialogDescription>
            {`BL : ${note?.document_number ?? ""} — Entrepôt actuel : ${note?.warehouse_name ?? "—"}`}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-1 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
          <p className="font-semibold">⚠️ Important</p>
          <p>
            Les mouvements de stock existants seront <strong>inversés</strong> (Entrée sur l'ancien entrepôt) puis{" "}
            <strong>réappliqués</strong> (Sortie sur le nouvel entrepôt).
          </p>
          <p>Aucun mouvement ne sera supprimé.</p>
        </div>
        <div className="space-y-1">
          <Label htmlFor="delivery-new-warehouse">Nouvel entrepôt *</Label>
          <NativeSelect id="delivery-new-warehouse" value={chosen} onChange={(event) => setChosen(event.target.value)} disabled={running}>
            <option value="">Sélectionner un entrepôt</option>
            {warehouses
              .filter((warehouse) => warehouse.id !== note?.warehouse_id)
              .map((warehouse) => (
                <option key={warehouse.id} value={String(warehouse.id)}>
                  {`${warehouse.name}${warehouse.id === defaultWarehouseId ? " (par défaut)" : ""}`}
                </option>
              ))}
          </NativeSelect>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={running}>
            Annuler
          </Button>
          <Button onClick={() => void change()} disabled={chosen === "" || running}>
            {running ? "Changement..." : "Changer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
