// Books an entry of one or more articles (products and consumables) as one numbered entry group.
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
  Label,
} from "../../../kit";
import { movementTimestampFromDate } from "../../services/movementTimestamp";
import { listStockArticles } from "../../services/stockArticles";
import { createStockMovementGroup } from "../../services/stockGroups";
import { WarehouseField } from "./fields";
import { StockLinesEditor } from "./StockLinesEditor";
import { toGroupLines } from "./stockLines";
import { chosenWarehouse, useStockDialogData } from "./useStockDialogData";
import { useStockGroupForm } from "./useStockGroupForm";

export interface StockEntryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onEntryCreated?: () => void;
}

type EntrySource = "achat" | "manual" | "retour";

const SOURCES: { value: EntrySource; label: string }[] = [
  { value: "achat", label: "Achat" },
  { value: "manual", label: "Manuel" },
  { value: "retour", label: "Retour" },
];

export function StockEntryDialog({ open, onOpenChange, onEntryCreated }: StockEntryDialogProps) {
  const data = useStockDialogData(open, () => listStockArticles());
  const [source, setSource] = useState<EntrySource>("achat");
  const { items, setItems, date, setDate, error, saving, save: saveGroup } = useStockGroupForm(open, () =>
    setSource("achat"),
  );

  const save = () =>
    saveGroup({
      write: (day) =>
        createStockMovementGroup({
          type: "IN",
          source,
          created_at: movementTimestampFromDate(day),
          warehouse_id: chosenWarehouse(data),
          lines: toGroupLines(items),
        }),
      logLine: "Failed to insert stock entry:",
      fallback: "Erreur lors de l'entrée en stock.",
      onSaved: () => {
        onOpenChange(false);
        onEntryCreated?.();
      },
    });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>Entrée de stock</DialogTitle>
          <DialogDescription>
            Ajouter un mouvement d'entrée (achat, manuel ou retour) pour un ou plusieurs articles.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <StockLinesEditor
            products={data.articles}
            failure={data.failure}
            onRetry={data.reload}
            items={items}
            onChange={setItems}
            quantityPlaceholder="Quantité à ajouter"
          />
          {data.advanced && data.warehouses.length > 0 ? (
            <WarehouseField
              id="stock-entry-warehouse"
              label="Entrepôt *"
              warehouses={data.warehouses}
              value={data.warehouseId}
              onChange={data.setWarehouseId}
            />
          ) : null}
          <div className="space-y-2">
            <Label>Source</Label>
            <div className="flex gap-2">
              {SOURCES.map((choice) => (
                <Button
                  key={choice.value}
                  type="button"
                  variant={source === choice.value ? "default" : "outline"}
                  aria-pressed={source === choice.value}
                  onClick={() => setSource(choice.value)}
                >
                  {choice.label}
                </Button>
              ))}
            </div>
          </div>
          <div className="space-y-2">
            <Label htmlFor="stock-entry-date">Date du mouvement</Label>
            <DatePicker id="stock-entry-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          {error ? <p className="whitespace-pre-line text-sm text-red-600">{error}</p> : null}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button type="button" disabled={items.length === 0 || saving} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Ajouter en stock"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
