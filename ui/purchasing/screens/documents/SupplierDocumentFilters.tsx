// The four filters of the purchase order and goods receipt lists: search, status, start and end
// dates (clearable, empty at first). How to use: hold a `SupplierDocumentFilters` and pass the
// status choices after "Tous les statuts".
import { Input, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { SupplierDocumentFilters as Filters } from "../../services/supplierDocumentHeader";

export interface SupplierDocumentFiltersProps<S extends string> {
  idPrefix: string;
  filters: Filters<S>;
  onChange: (filters: Filters<S>) => void;
  statuses: readonly { value: S; label: string }[];
}

export const emptySupplierDocumentFilters = <S extends string>(): Filters<S> => ({ search: "", status: "", dateFrom: "", dateTo: "" });

export function SupplierDocumentFilters<S extends string>({ idPrefix, filters, onChange, statuses }: SupplierDocumentFiltersProps<S>) {
  const set = (patch: Partial<Filters<S>>) => onChange({ ...filters, ...patch });
  return (
    <div className="grid grid-cols-4 gap-3">
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-search`}>Rechercher</Label>
        <Input
          id={`${idPrefix}-search`}
          value={filters.search}
          placeholder="Rechercher par fournisseur ou référence..."
          onChange={(event) => set({ search: event.target.value })}
        />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-status`}>Statut</Label>
        <NativeSelect id={`${idPrefix}-status`} value={filters.status} onChange={(event) => set({ status: event.target.value as S | "" })}>
          <option value="">Tous les statuts</option>
          {statuses.map((status) => (
            <option key={status.value} value={status.value}>
              {status.label}
            </option>
          ))}
        </NativeSelect>
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-from`}>Date début</Label>
        <DatePicker id={`${idPrefix}-from`} value={filters.dateFrom} onChange={(dateFrom) => set({ dateFrom })} />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-to`}>Date fin</Label>
        <DatePicker id={`${idPrefix}-to`} value={filters.dateTo} onChange={(dateTo) => set({ dateTo })} />
      </div>
    </div>
  );
}
