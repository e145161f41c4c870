// Books an exit of consumables as one numbered exit group with a note; no stock check is made.
import { useState } from "react";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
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
} from "../../../kit";
import { listConsumablesAsArticles } from "../../services/consumables";
import { movementTimestampFromDate } from "../../services/movementTimestamp";
import { createStockMovementGroup } from "../../services/stockGroups";
import { WarehouseField } from "./fields";
import { StockLinesEditor } from "./StockLinesEditor";
import { toGroupLines } from "./stockLines";
import { chosenWarehouse, useStockDialogData } from "./useStockDialogData";
import { useStockGroupForm } from "./useStockGroupForm";

export interface StockExitDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onExitCreated?: () => void;
}

export function StockExitDialog({ open, onOpenChange, onExitCreated }: StockExitDialogProps) {
  const data = useStockDialogData(open, () => listConsumablesAsArticles());
  const [note, setNote] = useState("");
  const { items, setItems, date, setDate, error, saving, save: saveGroup } = useStockGroupForm(open, () => setNote(""));

  const save = () =>
    saveGroup({
      write: (day) =>
        createStockMovementGroup({
          type: "OUT",
          source: "sortie_stock",
          notes: note.trim() === "" ? undefined : note.trim(),
          created_at: movementTimestampFromDate(day),
          warehouse_id: chosenWarehouse(data),
          lines: toGroupLines(items, true),
        }),
      logLine: "Failed to record stock exit:",
      fallback: "Erreur lors de la sortie de stock.",
      onSaved: () => {
        onOpenChange(false);
        onExitCreated?.();
      },
    });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>Sortie de stock</DialogTitle>
          <DialogDescription>
            Articles marqués <strong>consommables</strong> uniquement. Le stock est diminué ; ajoutez une note (usage
            interne, motif, etc.).
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <StockLinesEditor
            products={data.articles}
            failure={data.failure}
            onRetry={data.reload}
            items={items}
            onChange={setItems}
            searchLabel="Rechercher un article consommable"
            quantityPlaceholder="Quantité sortie"
            emptyMessage="Aucun article consommable. Cochez « Article consommable » sur un article pour activer les sorties."
          />
          {data.advanced && data.warehouses.length > 0 ? (
            <WarehouseField
              id="stock-exit-warehouse"
              label="Entrepôt *"
              warehouses={data.warehouses}
              value={data.warehouseId}
              onChange={data.setWarehouseId}
            />
          ) : null}
          <div className="space-y-2">
            <Label htmlFor="stock-exit-note">Note</Label>
            <Input
              id="stock-exit-note"
              placeholder="Motif, service, remarque…"
              value={note}
              onChange={(event) => setNote(event.target.value)}
            />
          </div>
          <div className="space-y-2">
            <Label htmlFor="stock-exit-date">Date du mouvement</Label>
            <DatePicker id="stock-exit-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          {error ? <p className="whitespace-pre-line text-sm text-red-600">{error}</p> : null}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button
            type="button"
            disabled={items.length === 0 || saving || data.articles.length === 0}
            onClick={() => void save()}
          >
            {saving ? "Enregistrement…" : "Enregistrer la sortie"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
