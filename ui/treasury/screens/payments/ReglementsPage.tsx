import { memo, useCallback, useMemo, useState } from "react";
import { Banknote, CreditCard, Pencil, Plus, Receipt, Search, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { mergeClassNames } from "../../../kit/classNames";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  IconButton,
  Input,
  Label,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { canDeleteReglement, canEditReglement } from "../../payments/reglementChanges";
import { reglementListSource, reglementReference, type ReglementListRow, type ReglementTypeFilter } from "../../payments/reglementList";
import { useBankAccounts } from "../useBankAccounts";
import { NewAdvanceDialog } from "./NewAdvanceDialog";
import { ReglementDeleteDialog } from "./ReglementDeleteDialog";
import { ReglementEditDialog } from "./ReglementEditDialog";
import { paymentMethodLabel, reglementBadge, type ReglementBadgeTone } from "./reglementFilters";

const BADGE_CLASSES: Record<ReglementBadgeTone, string> = {
  amber: "border-amber-200 bg-amber-50 text-amber-800",
  violet: "border-violet-200 bg-violet-50 text-violet-800",
  blue: "border-blue-200 bg-blue-50 text-blue-800",
};

const TYPE_FILTERS: { value: ReglementTypeFilter; label: string }[] = [
  { value: "all", label: "Tous" },
  { value: "avance", label: "Avances" },
  { value: "reglement_facture", label: "Règlements" },
];

function TypeBadge({ row }: { row: ReglementListRow }) {
  const badge = reglementBadge(row);
  const Icon = badge.icon === "receipt" ? Receipt : CreditCard;
  return (
    <span className={mergeClassNames("inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs font-medium", BADGE_CLASSES[badge.tone])}>
      <Icon className="h-3 w-3" aria-hidden="true" />
      {badge.text}
    </span>
  );
}

interface ReglementRowProps extends LongTableRowProps {
  row: ReglementListRow;
  isAccessGranted: boolean;
  onPreview: (row: ReglementListRow) => void;
  onEdit: (row: ReglementListRow) => void;
  onDelete: (row: ReglementListRow) => void;
}

const ReglementRow = memo(function ReglementRow({ row, isAccessGranted, onPreview, onEdit, onDelete, ...rowProps }: ReglementRowProps) {
  const edit = canEditReglement(row);
  const remove = canDeleteReglement(row);
  return (
    <TableRow {...rowProps}>
      <TableCell className="font-mono font-bold">{reglementReference(row.id)}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>{row.client_name}</TableCell>
      <TableCell>
        <TypeBadge row={row} />
      </TableCell>
      <TableCell className="text-right font-medium text-green-700">{formatAmount(row.amount)}</TableCell>
      <TableCell>
        <span className="inline-flex items-center gap-1">
          <Banknote className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
          {paymentMethodLabel(row.payment_method)}
        </span>
      </TableCell>
      <TableCell>{row.notes || "—"}</TableCell>
      <TableActionsCell>
        <PrintPreviewButton onClick={() => onPreview(row)} />
        {isAccessGranted && edit.canEdit && (
          <IconButton label="Modifier le règlement" title="Modifier ce règlement" onClick={() => onEdit(row)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        {isAccessGranted && (
          // A disabled button takes no pointer events: its wrapper carries the refusal.
          <span title={remove.canDelete ? "Supprimer ce règlement" : (remove.reason ?? "")}>
            <Button variant="ghost" size="rowIcon" aria-label="Supprimer le règlement" disabled={!remove.canDelete} onClick={() => onDelete(row)}>
              <Trash2 className={remove.canDelete ? "text-red-600" : "text-slate-400"} aria-hidden="true" />
            </Button>
          </span>
        )}
      </TableActionsCell>
    </TableRow>
  );
});

const reglementKey = (row: ReglementListRow) => row.id;

// Every client payment and advance: search, filters and total; the receipt; with access, change
// and delete through the guards; and a new advance on a client alone.
export function ReglementsPage() {
  const { isAccessGranted } = useAccess();
  const [search, setSearch] = useState("");
  const [type, setType] = useState<ReglementTypeFilter>("all");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [previewId, setPreviewId] = useState<number | null>(null);
  const [editing, setEditing] = useState<ReglementListRow | null>(null);
  const [deleting, setDeleting] = useState<ReglementListRow | null>(null);
  const [advanceOpen, setAdvanceOpen] = useState(false);

  // The accounts a payment may be moved to, read when one is opened for a change.
  const accounts = useBankAccounts(editing !== null);

  const source = useMemo(() => reglementListSource({ search, type, from, to }), [search, type, from, to]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "reglements");

  const preview = useCallback((row: ReglementListRow) => setPreviewId(row.id), []);

  // Only the first read: a later one keeps the page and its dialogs.
  if (loading) return <p className="p-8 text-muted-foreground">Chargement...</p>;

  const afterChange = () => {
    setEditing(null);
    setDeleting(null);
    setAdvanceOpen(false);
    void load();
  };

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Gestion des règlements</h1>
        <Button className="bg-amber-700 hover:bg-amber-800" onClick={() => setAdvanceOpen(true)}>
          <Plus aria-hidden="true" />
          Nouvelle avance
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des règlements</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex flex-wrap items-end gap-4">
            <div className="min-w-64 flex-1 space-y-1">
              <Label htmlFor="reglements-search">Rechercher</Label>
              <div className="relative">
                <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
                <Input
                  id="reglements-search"
                  className="pl-9"
                  placeholder="Rechercher par client ou référence..."
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                />
              </div>
            </div>
            <div className="space-y-1">
              <Label>Type</Label>
              <div className="flex rounded-md bg-muted p-1" role="group" aria-label="Type">
                {TYPE_FILTERS.map((filter) => (
                  <button
                    key={filter.value}
                    type="button"
                    aria-pressed={type === filter.value}
                    onClick={() => setType(filter.value)}
                    className={mergeClassNames("rounded px-3 py-1 text-sm", type === filter.value && "bg-white shadow")}
                  >
                    {filter.label}
                  </button>
                ))}
              </div>
            </div>
            <div className="space-y-1">
              <Label htmlFor="reglements-from">Date début</Label>
              <DatePicker id="reglements-from" value={from} onChange={setFrom} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="reglements-to">Date fin</Label>
              <DatePicker id="reglements-to" value={to} onChange={setTo} />
            </div>
          </div>

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Référence</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Type</TableHead>
                <TableHead className="text-right">Montant</TableHead>
                <TableHead>Mode de paiement</TableHead>
                <TableHead>Notes</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={reglementKey}
              colSpan={8}
              failure={failure}
              onRetry={load}
              emptyText="Aucun règlement enregistré"
              renderRow={(row, _index, rowProps) => (
                <ReglementRow
                  row={row}
                  {...rowProps}
                  isAccessGranted={isAccessGranted}
                  onPreview={preview}
                  onEdit={setEditing}
                  onDelete={setDeleting}
                />
              )}
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm" data-testid="reglements-footer">
              <span>{`${summary.count} règlement(s) — dont ${summary.figures.advances} avance(s)`}</span>
              <span className="font-medium">{`Total: ${formatAmount(summary.figures.total)}`}</span>
            </div>
          )}
        </CardContent>
      </Card>

      <DocumentPreviewDialog open={previewId !== null} onOpenChange={(open) => !open && setPreviewId(null)} kind="reglement" id={previewId} />
      <ReglementEditDialog row={editing} bankAccounts={accounts.value} accountsRead={accounts} onClose={() => setEditing(null)} onSaved={afterChange} />
      <ReglementDeleteDialog row={deleting} onClose={() => setDeleting(null)} onDeleted={afterChange} />
      <NewAdvanceDialog open={advanceOpen} onClose={() => setAdvanceOpen(false)} onSaved={afterChange} />
    </div>
  );
}
