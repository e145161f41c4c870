import { memo, useMemo, useState } from "react";
import { FileText, Link2, Pencil, Plus, Search, Trash2, Undo2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { confirmAction } from "../../../host/confirmAction";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  IconButton,
  Input,
  Label,
  NativeSelect,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { failureText } from "../../../host/failureText";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { creditNoteListSource } from "../../services/creditNoteList";
import { deleteCreditNote, type CreditNoteRecord } from "../../services/creditNotes";
import { creditNoteStatusLabels, creditNoteStatusVariants, type CreditNoteStatus } from "../../services/creditNoteStatus";
import { ALL_STATUSES, StatusBadge, type StatusLabels } from "../common";
import { creditNoteRowActions } from "./creditNoteActions";
import { CreditNoteAttachDialog } from "./CreditNoteAttachDialog";
import { CreditNoteEditorDialog } from "./CreditNoteEditorDialog";
import { CreditNoteRefundDialog } from "./CreditNoteRefundDialog";

const COLUMN_COUNT = 10;
const STATUSES = Object.keys(creditNoteStatusLabels) as CreditNoteStatus[];
const STATUS_LABELS: StatusLabels = Object.fromEntries(
  STATUSES.map((status) => [status, { label: creditNoteStatusLabels[status], variant: creditNoteStatusVariants[status] }]),
);

interface CreditNoteRowHandlers {
  edit: (id: number | null) => void;
  remove: (row: CreditNoteRecord) => void;
  preview: (id: number) => void;
  refund: (row: CreditNoteRecord) => void;
  attach: (row: CreditNoteRecord) => void;
}

interface CreditNoteListRowProps extends LongTableRowProps {
  row: CreditNoteRecord;
  canChange: boolean;
  deleting: boolean;
  handlers: CreditNoteRowHandlers;
}

const CreditNoteListRow = memo(function CreditNoteListRow({ row, canChange, deleting, handlers, ...rowProps }: CreditNoteListRowProps) {
  const actions = creditNoteRowActions(row, canChange);
  return (
    <TableRow {...rowProps}>
      <TableCell>
        <span className="flex items-center gap-2 whitespace-nowrap font-mono">
          <FileText className="h-4 w-4" aria-hidden="true" />
          {row.document_number}
        </span>
      </TableCell>
      <TableCell className="whitespace-nowrap font-mono">{row.invoice_document_number || "—"}</TableCell>
      <TableCell>{row.client_name}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell className="text-right">{formatAmount(row.total_amount)}</TableCell>
      <TableCell className="text-right text-amber-700">{formatAmount(row.used_amount)}</TableCell>
      <TableCell className="text-right text-rose-600">{formatAmount(row.refunded_amount)}</TableCell>
      <TableCell className="text-right font-medium text-green-700">{formatAmount(row.available_amount)}</TableCell>
      <TableCell>
        <StatusBadge labels={STATUS_LABELS} status={row.status} />
      </TableCell>
      <TableActionsCell>
        {actions.edit && (
          <IconButton label="Modifier" onClick={() => handlers.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        {actions.delete && (
          <IconButton label="Supprimer" disabled={deleting} onClick={() => handlers.remove(row)}>
            <Trash2 className="text-red-600" aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => handlers.preview(row.id)} />
        <IconButton label="Rembourser" title={actions.refund.tooltip} disabled={!actions.refund.enabled} onClick={() => handlers.refund(row)}>
          <Undo2 aria-hidden="true" />
        </IconButton>
        <IconButton label="Attacher" title={actions.attach.tooltip} disabled={!actions.attach.enabled} onClick={() => handlers.attach(row)}>
          <Link2 aria-hidden="true" />
        </IconButton>
      </TableActionsCell>
    </TableRow>
  );
});

// Every credit note with what was used, refunded and is still available; creation, changes and
// removal while nothing is used, refunds, attachment to another invoice, and printing.
export function CreditNotesPage() {
  const { isAccessGranted } = useAccess();
  const [deletingId, setDeletingId] = useState<number | null>(null);
  const [search, setSearch] = useState("");
  const [client, setClient] = useState("");
  const [status, setStatus] = useState<string>(ALL_STATUSES);
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [editorOpen, setEditorOpen] = useState(false);
  const [editId, setEditId] = useState<number | null>(null);
  const [refunding, setRefunding] = useState<CreditNoteRecord | null>(null);
  const [attaching, setAttaching] = useState<CreditNoteRecord | null>(null);
  const [previewId, setPreviewId] = useState<number | null>(null);

  const source = useMemo(() => creditNoteListSource({ search, client, status, from, to }), [search, client, status, from, to]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "credit notes");

  const handlers = useMemo<CreditNoteRowHandlers>(() => {
    const openEditor = (id: number | null) => {
      setEditId(id);
      setEditorOpen(true);
    };

    const remove = async (row: CreditNoteRecord) => {
      if (!(await confirmAction("Voulez-vous vraiment supprimer cette facture d'avoir ?"))) return;
      setDeletingId(row.id);
      try {
        await deleteCreditNote(row.id);
        await load();
        await showMessage("Facture d'avoir supprimée avec succès");
      } catch (failure) {
        console.error("Failed to delete credit note:", failure);
        await showMessage(failureText(failure, "Erreur lors de la suppression de la facture d'avoir"));
      } finally {
        setDeletingId(null);
      }
    };

    return {
      edit: openEditor,
      remove: (row) => void remove(row),
      preview: setPreviewId,
      refund: setRefunding,
      attach: setAttaching,
    };
  }, [load]);

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Facture d'Avoir</h1>
        <Button onClick={() => handlers.edit(null)}>
          <Plus aria-hidden="true" />
          Nouvelle Facture d'Avoir
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des Avoirs</CardTitle>
        </CardHeader>
        {/* Ten columns and five row actions: the table takes the card's side padding too. */}
        <CardContent className="space-y-4 px-4">
          <div className="flex flex-wrap items-end gap-4">
            <div className="min-w-64 flex-1 space-y-1">
              <Label htmlFor="cn-search">Rechercher (réf / suffixe / facture)</Label>
              <div className="relative">
                <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
                <Input
                  id="cn-search"
                  className="pl-9"
                  placeholder="ex: FA-01126, 01126"
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                />
              </div>
            </div>
            <div className="space-y-1">
              <Label htmlFor="cn-client">Client</Label>
              <Input id="cn-client" placeholder="Nom du client" value={client} onChange={(event) => setClient(event.target.value)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="cn-status">Statut</Label>
              <NativeSelect id="cn-status" value={status} onChange={(event) => setStatus(event.target.value)}>
                <option value={ALL_STATUSES}>Tous les statuts</option>
                {STATUSES.map((value) => (
                  <option key={value} value={value}>
                    {creditNoteStatusLabels[value]}
                  </option>
                ))}
              </NativeSelect>
            </div>
            <div className="space-y-1">
              <Label htmlFor="cn-from">Date début</Label>
              <DatePicker id="cn-from" value={from} onChange={setFrom} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="cn-to">Date fin</Label>
              <DatePicker id="cn-to" value={to} onChange={setTo} />
            </div>
          </div>

          <Table compact>
            <TableHeader>
              <TableRow>
                <TableHead>Référence</TableHead>
                <TableHead>Facture d'origine</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Date</TableHead>
                <TableHead className="text-right">Total TTC</TableHead>
                <TableHead className="text-right">Utilisé</TableHead>
                <TableHead className="text-right">Remboursé</TableHead>
                <TableHead className="text-right">Disponible</TableHead>
                <TableHead>Statut</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              renderRow={(row, _index, rowProps) => (
                <CreditNoteListRow row={row} canChange={isAccessGranted} deleting={deletingId === row.id} handlers={handlers} {...rowProps} />
              )}
              colSpan={COLUMN_COUNT}
              failure={failure}
              onRetry={load}
              loading={loading}
              emptyText="Aucun avoir trouvé"
            />
          </Table>
          {summary && (
            <div className="flex flex-wrap justify-between gap-2 text-sm" data-testid="credit-notes-footer">
              <span>{`${summary.count} avoir(s) trouvé(s)`}</span>
              <span className="flex gap-4">
                <span>{`Total : ${formatAmount(summary.figures.total)}`}</span>
                <span className="text-amber-700">{`Utilisé : ${formatAmount(summary.figures.used)}`}</span>
                <span className="text-rose-600">{`Remboursé : ${formatAmount(summary.figures.refunded)}`}</span>
                <span className="font-medium text-green-700">{`Disponible : ${formatAmount(summary.figures.available)}`}</span>
              </span>
            </div>
          )}
        </CardContent>
      </Card>

      <CreditNoteEditorDialog
        isOpen={editorOpen}
        editId={editId}
        onClose={() => {
          setEditorOpen(false);
          setEditId(null);
        }}
        onSaved={() => void load()}
      />
      <CreditNoteRefundDialog isOpen={refunding !== null} creditNote={refunding} onClose={() => setRefunding(null)} onRefunded={() => void load()} />
      <CreditNoteAttachDialog isOpen={attaching !== null} creditNote={attaching} onClose={() => setAttaching(null)} onAttached={() => void load()} />
      <DocumentPreviewDialog
        open={previewId !== null}
        onOpenChange={(open) => !open && setPreviewId(null)}
        kind={previewId !== null ? "facture-avoir" : null}
        id={previewId}
      />
    </div>
  );
}
