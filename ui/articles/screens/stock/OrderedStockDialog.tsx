// Lines of confirmed sales orders that nothing has delivered or invoiced yet, with filters.
import { useCallback, useMemo, useState } from "react";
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
import { failureText, READ_FAILED } from "../../../host/failureText";
import { listOpenOrderedStock, type OrderedStockFilters, type OrderedStockRow } from "../../services/orderedStock";
import { FiltersBox } from "./fields";
import { useDebouncedLoad } from "./useDebouncedLoad";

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

const orDash = (text: string | null | undefined) => (text && String(text).trim() !== "" ? text : "—");

export function OrderedStockDialog({ open, onOpenChange }: OrderedStockDialogProps) {
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  const [rows, setRows] = useState<OrderedStockRow[]>([]);
  const [loading, setLoading] = useState(false);
  // Why the rows could not be read, shown in their place.
  const [failure, setFailure] = useState<string | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setRows(await listOpenOrderedStock(filters));
      setFailure(null);
    } catch (error) {
      console.error("Ordered stock query failed:", error);
      setFailure(failureText(error, READ_FAILED));
    } finally {
      setLoading(false);
    }
  }, [filters]);
  const loadNow = useCallback(() => void load(), [load]);
  useDebouncedLoad(open, JSON.stringify(filters), loadNow, 300, false);

  // The lines have no identity of their own: the table lists their positions in the rows read.
  const positions = useMemo(() => rows.map((_row, index) => index), [rows]);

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
            rows={positions}
            rowKey={(position) => position}
            colSpan={6}
            failure={failure}
            onRetry={load}
            loading={loading}
            loadingText="Chargement…"
            emptyText="Aucune ligne de commande ouverte"
            renderRow={(position, _index, rowProps) => {
              const row = rows[position];
              return (
                <TableRow {...rowProps}>
                  <TableCell>{formatDate(row.date)}</TableCell>
                  <TableCell>{orDash(row.client_name)}</TableCell>
                  <TableCell>{orDash(row.product_name)}</TableCell>
                  <TableCell>{orDash(row.category)}</TableCell>
                  <TableCell>{orDash(row.bc_document_number)}</TableCell>
                  <TableCell>{row.quantity ?? "—"}</TableCell>
                </TableRow>
              );
            }}
          />
        </Table>
        {failure === null && <p className="text-sm text-muted-foreground">{`${rows.length} ligne(s) — BC confirmés uniquement`}</p>}
      </DialogContent>
    </Dialog>
  );
}
