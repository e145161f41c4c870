// Edits a numbered entry or exit group: its lines, date, warehouse and (for an exit) its note. The
// stock of each article moves by the difference with the group as it was.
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
import { movementLocalDate } from "../../services/movementTimestamp";
import { sortByFrenchName, listStockableProducts } from "../../services/stockArticles";
import { getStockMovementGroup, updateStockMovementGroup, type StockMovementGroupView } from "../../services/stockGroups";
import type { ArticleRecord, Warehouse } from "../../services/types";
import { WarehouseField } from "./fields";
import { StockLinesEditor } from "./StockLinesEditor";
import { failureText } from "../../../host/failureText";
import { toGroupLines, validateStockLineItems, type StockLineItem } from "./stockLines";

export interface GroupEditState {
  group: StockMovementGroupView;
  articles: ArticleRecord[];
  items: StockLineItem[];
  notes: string;
  date: string;
  warehouseId: string;
}

/** Reads the group and the article list of its editor; null when the group no longer exists. */
export async function openGroupEdit(groupId: number): Promise<GroupEditState | null> {
  const group = await getStockMovementGroup(groupId);
  if (!group) return null;
  const consumables = await listConsumablesAsArticles();
  const articles = sortByFrenchName(group.type === "IN" ? [...(await listStockableProducts()), ...consumables] : consumables);
  return {
    group,
    articles,
    items: group.lines.map((line) => ({
      product_id: line.product_id,
      is_consumable: line.is_consumable,
      name: line.name,
      barcode: line.barcode,
      unite: line.unite,
      quantity: String(line.quantity),
    })),
    notes: group.notes ?? "",
    // The stamp is UTC text; the day the user sees is its local day.
    date: movementLocalDate(group.created_at),
    warehouseId: group.warehouse_id === null ? "" : String(group.warehouse_id),
  };
}

export interface EditStockGroupDialogProps {
  state: GroupEditState | null;
  advanced: boolean;
  warehouses: Warehouse[];
  onChange: (state: GroupEditState) => void;
  onClose: () => void;
  onSaved: () => void;
}

export function EditStockGroupDialog({ state, advanced, warehouses, onChange, onClose, onSaved }: EditStockGroupDialogProps) {
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const isExit = state?.group.type === "OUT";

  const close = () => {
    setError("");
    onClose();
  };

  const save = async () => {
    if (!state) return;
    const message = validateStockLineItems(state.items);
    if (message) {
      setError(message);
      return;
    }
    setSaving(true);
    try {
      await updateStockMovementGroup(state.group.id, toGroupLines(state.items), {
        ...(isExit ? { notes: state.notes } : {}),
        ...(state.date ? { date: state.date } : {}),
        ...(advanced && state.warehouseId !== "" ? { warehouse_id: Number(state.warehouseId) } : {}),
      });
      close();
      onSaved();
    } catch (failure) {
      console.error("Failed to update multi-article movement:", failure);
      setError(failureText(failure, "Erreur lors de la modification."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={state !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{`Modifier le mouvement (${isExit ? "Sortie" : "Entrée"} de stock)`}</DialogTitle>
          <DialogDescription>
            Ajoutez, retirez ou modifiez les articles. Le stock est ajusté selon la différence avec le mouvement
            d'origine.
          </DialogDescription>
        </DialogHeader>
        {state ? (
          <div className="space-y-4">
            <StockLinesEditor
              products={state.articles}
              items={state.items}
              onChange={(items) => {
                onChange({ ...state, items });
                setError("");
              }}
            />
            <div className="space-y-2">
              <Label htmlFor="group-edit-date">Date du mouvement</Label>
              <DatePicker
                id="group-edit-date"
                value={state.date}
                onChange={(date) => onChange({ ...state, date })}
                allowClear={false}
              />
            </div>
            {advanced && warehouses.length > 0 ? (
              <WarehouseField
                id="group-edit-warehouse"
                label="Entrepôt"
                warehouses={warehouses}
                value={state.warehouseId}
                onChange={(warehouseId) => onChange({ ...state, warehouseId })}
                emptyChoice={state.warehouseId === "" ? "—" : undefined}
              />
            ) : null}
            {isExit ? (
              <div className="space-y-2">
                <Label htmlFor="group-edit-note">Note</Label>
                <Input
                  id="group-edit-note"
                  placeholder="Motif, service, remarque…"
                  value={state.notes}
                  onChange={(event) => onChange({ ...state, notes: event.target.value })}
                />
              </div>
            ) : null}
            {error ? <p className="whitespace-pre-line text-sm text-red-600">{error}</p> : null}
          </div>
        ) : null}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={close}>
            Annuler
          </Button>
          <Button type="button" disabled={saving || !state || state.items.length === 0} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
