// Every incoming cheque and bill that went through the portfolio, whatever its status. The list
// can hold tens of thousands of rows: it is read in windows while the dialog is open, and only the
// rows in and near the dialog's viewport are rendered.
import { memo, useMemo } from "react";
import { formatAmount } from "../../../data/money";
import { mergeClassNames } from "../../../kit/classNames";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label, NativeSelect } from "../../../kit";
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { listInstrumentHistory, type InstrumentListRow, type InstrumentType } from "../../instruments/instruments";
import { INSTRUMENT_COLUMN_COUNT, InstrumentCells, InstrumentHeads } from "./InstrumentCells";
import { foundCountText, instrumentStatusBadgeClass, instrumentStatusLabel } from "./instrumentStatus";

export interface PortfolioHistoryFilters {
  dateFrom: string;
  dateTo: string;
  client: string;
  type: InstrumentType | "all";
}

export const emptyHistoryFilters = (): PortfolioHistoryFilters => ({ dateFrom: "", dateTo: "", client: "", type: "all" });

const orNull = (text: string) => text.trim() || null;

// A row with a type badge is 53 px high in the kit's table; the rendered rows are measured.
const ESTIMATED_ROW_HEIGHT = 53;
const COLUMN_COUNT = INSTRUMENT_COLUMN_COUNT + 1;

const HistoryRow = memo(function HistoryRow({ row, ...rowProps }: { row: InstrumentListRow } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <InstrumentCells row={row} amountClassName="font-medium" />
      <TableCell>
        <span className={mergeClassNames("rounded border px-2 py-0.5 text-xs font-medium", instrumentStatusBadgeClass(row.status))}>
          {instrumentStatusLabel(row.status)}
        </span>
      </TableCell>
    </TableRow>
  );
});

// The listing of the open dialog, read for its filters: the count and total over every instrument
// they keep, and the rows in windows.
function HistoryListing({ filters, onClose }: { filters: PortfolioHistoryFilters; onClose: () => void }) {
  const source = useMemo(
    () =>
      listInstrumentHistory({
        dateFrom: orNull(filters.dateFrom),
        dateTo: orNull(filters.dateTo),
        client: orNull(filters.client),
        type: filters.type,
      }),
    [filters],
  );
  const { list, summary, failure, loading, reload } = useListSource(source, "instrument history");
  // The count and the total of the criteria in force, none while they are not read.
  const total = summary && formatAmount(summary.figures.total);
  return (
    <>
      <div className="flex items-center justify-between text-sm">
        {summary && <span data-testid="history-count">{foundCountText(summary.count)}</span>}
        {total && <span className="ml-auto">Total : {total}</span>}
      </div>
      <Table>
        <TableHeader>
          <TableRow>
            <InstrumentHeads />
            <TableHead>Statut</TableHead>
          </TableRow>
        </TableHeader>
        <LongTableBody
          list={list}
          rowKey={(row) => row.id}
          renderRow={(row, _index, rowProps) => <HistoryRow row={row} {...rowProps} />}
          colSpan={COLUMN_COUNT}
          failure={failure}
          onRetry={reload}
          loading={loading}
          reloadShows="loading text"
          emptyText="Aucun instrument pour ces critères"
          estimatedRowHeight={ESTIMATED_ROW_HEIGHT}
        />
      </Table>
      <DialogFooter className="items-center">
        <span className="mr-auto text-sm">{total && <>Total : <strong>{total}</strong></>}</span>
        <Button variant="outline" onClick={onClose}>
          Fermer
        </Button>
      </DialogFooter>
    </>
  );
}

export function PortfolioHistoryDialog({
  open,
  filters,
  onFiltersChange,
  onClose,
}: {
  open: boolean;
  filters: PortfolioHistoryFilters;
  onFiltersChange: (filters: PortfolioHistoryFilters) => void;
  onClose: () => void;
}) {
  const set = (change: Partial<PortfolioHistoryFilters>) => onFiltersChange({ ...filters, ...change });
  const anyFilter = filters.dateFrom !== "" || filters.dateTo !== "" || filters.client !== "" || filters.type !== "all";
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-6xl">
        <DialogHeader>
          <DialogTitle>Historique du portefeuille</DialogTitle>
          <DialogDescription>Consultez l&apos;historique complet des chèques et traites passés par le portefeuille.</DialogDescription>
        </DialogHeader>
        <div className="flex flex-wrap items-end gap-4 rounded-md bg-muted/50 p-3">
          <div className="space-y-1">
            <Label htmlFor="history-from">Date début</Label>
            <DatePicker id="history-from" value={filters.dateFrom} onChange={(dateFrom) => set({ dateFrom })} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="history-to">Date fin</Label>
            <DatePicker id="history-to" value={filters.dateTo} onChange={(dateTo) => set({ dateTo })} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="history-client">Client</Label>
            <div className="relative">
              <Input
                id="history-client"
                placeholder="Filtrer par client…"
                value={filters.client}
                onChange={(event) => set({ client: event.target.value })}
                className="pr-8"
              />
              {filters.client !== "" && (
                <button
                  type="button"
                  title="Effacer"
                  className="absolute right-2 top-2 text-sm text-muted-foreground"
                  onClick={() => set({ client: "" })}
                >
                  ✕
                </button>
              )}
            </div>
          </div>
          <div className="space-y-1">
            <Label htmlFor="history-type">Type</Label>
            <NativeSelect id="history-type" value={filters.type} onChange={(event) => set({ type: event.target.value as PortfolioHistoryFilters["type"] })}>
              <option value="all">Tous (chèques &amp; traites)</option>
              <option value="check">Chèque</option>
              <option value="traite">Traite</option>
            </NativeSelect>
          </div>
          {anyFilter && (
            <Button variant="ghost" size="sm" onClick={() => onFiltersChange(emptyHistoryFilters())}>
              Réinitialiser
            </Button>
          )}
        </div>
        <HistoryListing filters={filters} onClose={onClose} />
      </DialogContent>
    </Dialog>
  );
}
