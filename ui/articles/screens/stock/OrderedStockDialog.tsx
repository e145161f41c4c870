// Lines of confirmed sales orders that nothing has delivered or invoiced yet, with filters.
import { useMemo, useState } from "react";
import { formatDate } from "../../../data/dates";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  Dialog,
  DialogContent,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { orderedStockSource, type OrderedStockFilters } from "../../services/orderedStock";
import { FILTERS_WAIT, FiltersBox } from "./fields";

export interface OrderedStockDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

type Filters = Required<OrderedStockFilters>;

const NO_FILTERS: Filters = { dateFrom: "", dateTo: "", productName: "", category: "", clientName: "" };

const TEXT_FILTERS: { key: keyof Filters; label: string }[] = [
  { key: "productName", label: "Article" },
  { key: "category", label: "Catégorie" },
  { key: "clientName", label: "Client" },
];

const ORDERED_WAIT = { ...FILTERS_WAIT, waitOnOpening: true, failureLog: "Ordered stock query failed:" };

const orDash = (text: string | null | undefined) => (text && String(text).trim() !== "" ? text : "—");

export function OrderedStockDialog({ open, onOpenChange }: OrderedStockDialogProps) {
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  // Read 300 ms after the dialog opens and after the last change of a filter.
  const source = useMemo(() => (open ? orderedStockSource(filters) : null), [open, filters]);
  const { list, summary, loading, failure, reload } = useListSource(source, "ordered stock lines", ORDERED_WAIT);

  const setFilter = (key: keyof Filters, value: string) => setFilters((current) => ({ ...current, [key]: value }));

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-5xl">
        <DialogHeader>
          <DialogTitle>Stock commandée</DialogTitle>
        </DialogHeader>
        <FiltersBox onReset={() => setFilters(NO_FILTERS)} className="grid grid-cols-2 gap-3 md:grid-cols-5">
            <div className="space-y-1">
              <Label htmlFor="ordered-date-from">Date début</Label>
              <DatePicker id="ordered-date-from" value={filters.dateFrom} onChange={(v) => setFilter("dateFrom", v)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="ordered-date-to">Date fin</Label>
              <DatePicker id="ordered-date-to" value={filters.dateTo} onChange={(v) => setFilter("dateTo", v)} />
            </div>
            {TEXT_FILTERS.map(({ key, label }) => (
              <div key={key} className="space-y-1">
                <Label htmlFor={`ordered-${key}`}>{label}</Label>
                <Input
                  id={`ordered-${key}`}
                  placeholder="Rechercher…"
                  value={filters[key]}
                  onChange={(e) => setFilter(key, e.target.value)}
                />
              </div>
            ))}
        </FiltersBox>
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Date</TableHead>
              <TableHead>Client</TableHead>
              <TableHead>Article</TableHead>
              <TableHead>Catégorie</TableHead>
              <TableHead>Numéro BC</TableHead>
              <TableHead>Quantité</TableHead>
            </TableRow>
          </TableHeader>
          <LongTableBody
            list={list}
            rowKey={(line) => line.position}
            colSpan={6}
            failure={failure}
            onRetry={reload}
            loading={loading}
            loadingText="Chargement…"
            reloadShows="loading text"
            emptyText="Aucune ligne de commande ouverte"
            renderRow={({ row }, _index, rowProps) => (
              <TableRow {...rowProps}>
                <TableCell>{formatDate(row.date)}</TableCell>
                <TableCell>{orDash(row.client_name)}</TableCell>
                <TableCell>{orDash(row.product_name)}</TableCell>
                <TableCell>{orDash(row.category)}</TableCell>
                <TableCell>{orDash(row.bc_document_number)}</TableCell>
                <TableCell>{row.quantity ?? "—"}</TableCell>
              </TableRow>
            )}
          />
        </Table>
        {summary && <p className="text-sm text-muted-foreground">{`${summary.count} ligne(s) — BC confirmés uniquement`}</p>}
      </DialogContent>
    </Dialog>
  );
}
