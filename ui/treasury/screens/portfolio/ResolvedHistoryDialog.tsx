// Unpaid instruments already dealt with (settled or written off), by period and kind, read in
// windows while the dialog is open.
import { useMemo } from "react";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label, NativeSelect } from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { Table, TableHeader, TableRow } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { listResolvedInstruments, type ResolvedInstrumentKind, type ResolvedInstrumentRow } from "../../instruments/instruments";
import { INSTRUMENT_COLUMN_COUNT, InstrumentCells, InstrumentHeads } from "./InstrumentCells";

export interface ResolvedHistoryFilters {
  dateFrom: string;
  dateTo: string;
  kind: ResolvedInstrumentKind;
}

export const emptyResolvedFilters = (): ResolvedHistoryFilters => ({ dateFrom: "", dateTo: "", kind: "all" });

const orNull = (text: string) => text.trim() || null;

const instrumentKey = (row: ResolvedInstrumentRow) => row.id;

// The listing of the open dialog, read for its filters.
function ResolvedListing({ filters }: { filters: ResolvedHistoryFilters }) {
  const source = useMemo(
    () => listResolvedInstruments({ dateFrom: orNull(filters.dateFrom), dateTo: orNull(filters.dateTo), resolutionKind: filters.kind }),
    [filters],
  );
  const { list, failure, loading, reload } = useListSource(source, "resolved instruments");
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <InstrumentHeads />
        </TableRow>
      </TableHeader>
      <LongTableBody
        list={list}
        rowKey={instrumentKey}
        colSpan={INSTRUMENT_COLUMN_COUNT}
        failure={failure}
        onRetry={reload}
        loading={loading}
        loadingText="Chargement…"
        reloadShows="loading text"
        emptyText="Aucun enregistrement pour ces critères"
        renderRow={(row, _index, rowProps) => (
          <TableRow {...rowProps}>
            <InstrumentCells row={row} />
          </TableRow>
        )}
      />
    </Table>
  );
}

export function ResolvedHistoryDialog({
  open,
  filters,
  onFiltersChange,
  onClose,
}: {
  open: boolean;
  filters: ResolvedHistoryFilters;
  onFiltersChange: (filters: ResolvedHistoryFilters) => void;
  onClose: () => void;
}) {
  const set = (change: Partial<ResolvedHistoryFilters>) => onFiltersChange({ ...filters, ...change });
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-5xl">
        <DialogHeader>
          <DialogTitle>Historique</DialogTitle>
          <DialogDescription>Instruments traités (apurement ou perte), filtrables par période et type.</DialogDescription>
        </DialogHeader>
        <div className="flex flex-wrap items-end gap-4">
          <div className="space-y-1">
            <Label htmlFor="resolved-from">Date début</Label>
            <DatePicker id="resolved-from" value={filters.dateFrom} onChange={(dateFrom) => set({ dateFrom })} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="resolved-to">Date fin</Label>
            <DatePicker id="resolved-to" value={filters.dateTo} onChange={(dateTo) => set({ dateTo })} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="resolved-kind">Type</Label>
            <NativeSelect id="resolved-kind" value={filters.kind} onChange={(event) => set({ kind: event.target.value as ResolvedInstrumentKind })}>
              <option value="all">Tous</option>
              <option value="apurement">Impayé</option>
              <option value="perte">Perte</option>
            </NativeSelect>
          </div>
        </div>
        <ResolvedListing filters={filters} />
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Fermer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
