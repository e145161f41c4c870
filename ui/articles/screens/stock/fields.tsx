// Small pieces shared by the stock screens: the warehouse field, icon buttons and the filters box.
import type { ReactNode } from "react";
import { Button, Label, NativeSelect } from "../../../kit";
import type { ListWait } from "../../../kit/useListSource";
import type { Warehouse } from "../../services/types";

/** A stock list is read again 300 ms after the last change of its filters. */
export const FILTERS_WAIT: ListWait = { waitMs: 300 };

export interface WarehouseFieldProps {
  id: string;
  label: string;
  warehouses: Warehouse[];
  value: string;
  onChange: (value: string) => void;
  /** Label of an empty choice, offered only when given. */
  emptyChoice?: string;
}

export function WarehouseField({ id, label, warehouses, value, onChange, emptyChoice }: WarehouseFieldProps) {
  return (
    <div className="space-y-2">
      <Label htmlFor={id}>{label}</Label>
      <NativeSelect id={id} value={value} onChange={(event) => onChange(event.target.value)}>
        {emptyChoice !== undefined ? <option value="">{emptyChoice}</option> : null}
        {warehouses.map((warehouse) => (
          <option key={warehouse.id} value={String(warehouse.id)}>
            {warehouse.name}
          </option>
        ))}
      </NativeSelect>
    </div>
  );
}

/** An icon button named by its tooltip. */
export function IconAction({ title, onClick, children }: { title: string; onClick: () => void; children: ReactNode }) {
  return (
    <Button type="button" variant="ghost" size="icon" title={title} aria-label={title} onClick={onClick}>
      {children}
    </Button>
  );
}

/** The "Filtres" box of the history dialogs, with its reset button. */
export function FiltersBox({ onReset, className, children }: { onReset: () => void; className: string; children: ReactNode }) {
  return (
    <div className="space-y-3 rounded-md border p-3">
      <div className="flex items-center justify-between">
        <p className="font-medium">Filtres</p>
        <Button type="button" variant="outline" size="sm" onClick={onReset}>
          Réinitialiser
        </Button>
      </div>
      <div className={className}>{children}</div>
    </div>
  );
}
