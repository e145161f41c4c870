// Small form pieces shared by the stock dialogs: a styled native select and the warehouse field.
import type { ComponentProps } from "react";
import { mergeClassNames } from "../../data/classNames";
import { Label } from "../../shell/kit";
import type { Warehouse } from "../types";

export function NativeSelect({ className, ...props }: ComponentProps<"select">) {
  return (
    <select
      className={mergeClassNames(
        "flex h-10 w-full rounded-md border border-input bg-background px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        className,
      )}
      {...props}
    />
  );
}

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
