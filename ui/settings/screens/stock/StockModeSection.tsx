// "Gestion du Stock": simple or multi-warehouse mode, the warehouses' count and names, and the
// default warehouse. It edits the page's state only; the global save applies it.
import { Minus, Plus, Warehouse as WarehouseIcon } from "lucide-react";
import type { Warehouse } from "../../../articles/services/types";
import { Button, Input, Label } from "../../../kit";
import type { Read } from "../../../kit/useRead";
import { ReadShown } from "../ReadShown";
import { ChoiceButton, SettingsSection } from "../SettingsSection";
import { addWarehouse, chooseAdvanced, chooseSimple, isAdvancedCount, removeWarehouse, type StockEdit } from "./stockModeEdits";

interface StockControlsProps {
  edit: StockEdit;
  onEdit: (edit: StockEdit) => void;
  storedWarehouses: Warehouse[];
  chosenDefault: string;
  onChooseDefault: (id: string) => void;
}

export interface StockModeSectionProps extends StockControlsProps {
  // The read of the stored warehouses. No control is offered before it has answered: an edit made
  // without the stored names would rename the warehouses at the save.
  warehouses: Read<unknown>;
}

export function StockModeSection({ warehouses, ...controls }: StockModeSectionProps) {
  return (
    <SettingsSection icon={WarehouseIcon} title="Gestion du Stock">
      <ReadShown read={warehouses}>{() => <StockControls {...controls} />}</ReadShown>
    </SettingsSection>
  );
}

function StockControls({ edit, onEdit, storedWarehouses, chosenDefault, onChooseDefault }: StockControlsProps) {
  const advanced = isAdvancedCount(edit.settings);
  const rename = (index: number, name: string) =>
    onEdit({ ...edit, names: edit.names.map((current, i) => (i === index ? name : current)) });
  return (
    <>
      <Label>Mode de gestion du stock</Label>
      <div className="flex gap-2">
        <ChoiceButton chosen={!advanced} onClick={() => onEdit(chooseSimple(edit))}>
          Simple
        </ChoiceButton>
        <ChoiceButton chosen={advanced} onClick={() => onEdit(chooseAdvanced(edit))}>
          Avancé (Multi-entrepôt)
        </ChoiceButton>
      </div>
      <p className="text-sm text-muted-foreground">
        En mode simple, le stock est global par article. En mode avancé, chaque mouvement de stock est lié à un entrepôt.
      </p>
      {advanced ? (
        <div className="space-y-4">
          <div className="flex items-center gap-3">
            <Label>Nombre d'entrepôts</Label>
            <Button type="button" variant="outline" size="icon" aria-label="Retirer un entrepôt" onClick={() => onEdit(removeWarehouse(edit))}>
              <Minus />
            </Button>
            <span data-testid="warehouse-count" className="w-8 text-center font-medium">
              {edit.settings.number_of_warehouses}
            </span>
            <Button type="button" variant="outline" size="icon" aria-label="Ajouter un entrepôt" onClick={() => onEdit(addWarehouse(edit))}>
              <Plus />
            </Button>
          </div>
          <div className="space-y-2">
            <Label>Noms des entrepôts</Label>
            {edit.names.map((name, index) => (
              <div key={index} className="flex items-center gap-2">
                <span className="w-6 text-sm text-muted-foreground">{index + 1}.</span>
                <Input
                  aria-label={`Nom de l'entrepôt ${index + 1}`}
                  placeholder={`Entrepôt ${index + 1}`}
                  value={name}
                  onChange={(event) => rename(index, event.target.value)}
                />
              </div>
            ))}
          </div>
          {edit.names.length > 0 ? (
            <div className="space-y-1">
              <Label htmlFor="settings-default-warehouse">Entrepôt par défaut</Label>
              <select
                id="settings-default-warehouse"
                className="h-10 w-full rounded-md border border-input bg-background px-3 text-sm"
                value={chosenDefault}
                onChange={(event) => onChooseDefault(event.target.value)}
              >
                <option value="">Sélectionner...</option>
                {storedWarehouses.map((warehouse) => (
                  <option key={warehouse.id} value={String(warehouse.id)}>
                    {warehouse.name}
                  </option>
                ))}
              </select>
              <p className="text-xs text-muted-foreground">
                Cet entrepôt sera utilisé par défaut lors de la création des bons de livraison.
              </p>
            </div>
          ) : null}
        </div>
      ) : null}
    </>
  );
}
