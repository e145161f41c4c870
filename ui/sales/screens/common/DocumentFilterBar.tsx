// The filter row of a sales list page: "Rechercher" (number or client), "Statut" when the page gives
// status choices, "Date début" and "Date fin"; `children` are further fields placed after them.
//
// Use: `<DocumentFilterBar idPrefix="orders" filters={filters} onChange={setFilters}
// statusChoices={SALES_ORDER_STATUS_FILTERS} />`; the fields' ids are `idPrefix` + "-search",
// "-status", "-from" and "-to".
import type { ReactNode } from "react";
import { Search } from "lucide-react";
import { Input, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { DocumentFilters } from "../../../data/documentFilters";

export interface StatusChoice {
  value: string;
  label: string;
}

export interface DocumentFilterBarProps {
  idPrefix: string;
  filters: DocumentFilters;
  onChange: (update: (current: DocumentFilters) => DocumentFilters) => void;
  statusChoices?: readonly StatusChoice[];
  children?: ReactNode;
}

export function DocumentFilterBar({ idPrefix, filters, onChange, statusChoices, children }: DocumentFilterBarProps) {
  const set = (key: keyof DocumentFilters) => (value: string) => onChange((current) => ({ ...current, [key]: value }));
  return (
    <div className="flex flex-wrap items-end gap-4">
      <div className="min-w-64 flex-1 space-y-1">
        <Label htmlFor={`${idPrefix}-search`}>Rechercher</Label>
        <div className="relative">
          <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
          <Input
            id={`${idPrefix}-search`}
            className="pl-9"
            placeholder="Rechercher par numéro ou client..."
            value={filters.search}
            onChange={(event) => set("search")(event.target.value)}
          />
        </div>
      </div>
      {statusChoices && (
        <div className="space-y-1">
          <Label htmlFor={`${idPrefix}-status`}>Statut</Label>
          <NativeSelect id={`${idPrefix}-status`} value={filters.status} onChange={(event) => set("status")(event.target.value)}>
            {statusChoices.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </NativeSelect>
        </div>
      )}
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-from`}>Date début</Label>
        <DatePicker id={`${idPrefix}-from`} value={filters.from} onChange={set("from")} />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-to`}>Date fin</Label>
        <DatePicker id={`${idPrefix}-to`} value={filters.to} onChange={set("to")} />
      </div>
      {children}
    </div>
  );
}
