// Every customer invoice with what was paid on it and what remains, and the way to making, changing,
// paying, inspecting, printing and deleting one.
import { memo, useCallback, useMemo, useState } from "react";
import { CreditCard, Eye, FileText, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { amountLeft, formatAmount, toMillimes } from "../../../data/money";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useRemoveAfterConfirm } from "../../../kit/useListRows";
import { useListSource } from "../../../kit/useListSource";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { deleteInvoice, type ListedInvoice } from "../../services/invoiceChanges";
import { invoiceListSource } from "../../services/invoiceList";
import { DocumentFilterBar, emptyDocumentFilters, type DocumentFilters } from "../common";
import { StatusBadge } from "../common/statusBadge";
import { invoiceStatusBadges } from "./invoiceLabels";
import { InvoiceDetailsDialog } from "./InvoiceDetailsDialog";
import { InvoiceEditorDialog } from "./InvoiceEditorDialog";
import { InvoicePaymentDialog } from "./InvoicePaymentDialog";

const STATUS_FILTERS = [
  { value: "all", label: "Tous les statuts" },
  { value: "unpaid", label: "Impayée" },
  { value: "partially_paid", label: "Partiellement payée" },
  { value: "paid", label: "Payée" },
];

const restOf = (row: ListedInvoice) => amountLeft(row.total_amount, row.paid_amount);

interface InvoiceRowActions {
  canChange: boolean;
  details: (id: number) => void;
  edit: (id: number) => void;
  preview: (id: number) => void;
  pay: (row: ListedInvoice) => void;
  remove: (row: ListedInvoice) => void;
}

const InvoiceListRow = memo(function InvoiceListRow({ row, actions, ...rowProps }: { row: ListedInvoice; actions: InvoiceRowActions } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell className="whitespace-nowrap font-mono">
        <span className="inline-flex items-center gap-1">
          <FileText className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
          {row.document_number}
        </span>
      </TableCell>
      <TableCell>{row.client_name}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <StatusBadge labels={invoiceStatusBadges} status={row.status} />
      </TableCell>
      <TableCell className="text-right">{formatAmount(row.total_amount)}</TableCell>
      <TableCell className="text-right text-green-700">{formatAmount(row.paid_amount)}</TableCell>
      <TableCell className="text-right text-red-600">{formatAmount(restOf(row))}</TableCell>
      <TableActionsCell>
        <IconButton label="Détails" onClick={() => actions.details(row.id)}>
          <Eye aria-hidden="true" />
        </IconButton>
        {actions.canChange && row.status !== "cancelled" && (
          <IconButton label="Modifier" onClick={() => actions.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => actions.preview(row.id)} />
        {row.status !== "paid" && row.status !== "cancelled" && (
          <IconButton label="Paiement" onClick={() => actions.pay(row)}>
            <CreditCard aria-hidden="true" />
          </IconButton>
        )}
        {actions.canChange && toMillimes(row.paid_amount) === 0 && (
          <IconButton label="Supprimer cette facture" onClick={() => actions.remove(row)}>
            <Trash2 className="text-red-600" aria-hidden="true" />
          </IconButton>
        )}
      </TableActionsCell>
    </TableRow>
  );
});

export function InvoicesPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<DocumentFilters>(emptyDocumentFilters);
  const source = useMemo(() => invoiceListSource(filters), [filters]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "invoices");
  const removeAfterConfirm = useRemoveAfterConfirm(load, "invoices");
  const [editorOpen, setEditorOpen] = useState(false);
  const [editId, setEditId] = useState<number | null>(null);
  const [paying, setPaying] = useState<ListedInvoice | null>(null);
  const [detailsId, setDetailsId] = useState<number | null>(null);
  const [previewId, setPreviewId] = useState<number | null>(null);


  const openEditor = useCallback((id: number | null) => {
    setEditId(id);
    setEditorOpen(true);
  }, []);

  const actions = useMemo<InvoiceRowActions>(
    () => ({
      canChange: isAccessGranted,
      details: setDetailsId,
      edit: openEditor,
      preview: setPreviewId,
      pay: setPaying,
      remove: (row) =>
        void removeAfterConfirm(
          "Êtes-vous sûr de vouloir supprimer cette facture ?",
          () => deleteInvoice(row.id),
          "Erreur lors de la suppression de la facture",
        ),
    }),
    [isAccessGranted, openEditor, removeAfterConfirm],
  );

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Factures Clients</h1>
        <Button onClick={() => openEditor(null)}>
          <Plus aria-hidden="true" />
          Nouvelle Facture
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des Factures</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <DocumentFilterBar idPrefix="invoices" filters={filters} onChange={setFilters} statusChoices={STATUS_FILTERS} />

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Numéro</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead className="text-right">Total TTC</TableHead>
                <TableHead className="text-right">Payé</TableHead>
                <TableHead className="text-right">Reste</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              renderRow={(row, _index, rowProps) => <InvoiceListRow row={row} actions={actions} {...rowProps} />}
              colSpan={8}
              failure={failure}
              onRetry={load}
              loading={loading}
              emptyText="Aucune facture trouvée"
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm" data-testid="invoices-footer">
              <span>{`${summary.count} facture(s) trouvée(s)`}</span>
              <span className="flex gap-4 font-medium">
                <span>{`Total: ${formatAmount(summary.figures.total)}`}</span>
                <span className="text-green-700">{`Payé: ${formatAmount(summary.figures.paid)}`}</span>
                <span className="text-red-600">{`Reste: ${formatAmount(summary.figures.rest)}`}</span>
              </span>
            </div>
          )}
        </CardContent>
      </Card>

      <InvoiceEditorDialog
        isOpen={editorOpen}
        editId={editId}
        onClose={() => {
          setEditorOpen(false);
          setEditId(null);
        }}
        onSave={() => void load()}
      />
      {paying && (
        <InvoicePaymentDialog
          isOpen
          onClose={() => setPaying(null)}
          onPaid={() => {
            setPaying(null);
            void load();
          }}
          invoiceId={paying.id}
          invoiceNumber={paying.document_number}
          clientId={paying.client_id}
          clientName={paying.client_name}
          totalAmount={paying.total_amount}
          alreadyPaid={paying.paid_amount}
        />
      )}
      <InvoiceDetailsDialog isOpen={detailsId !== null} invoiceId={detailsId} onClose={() => setDetailsId(null)} onPaymentAdded={() => void load()} />
      <DocumentPreviewDialog open={previewId !== null} onOpenChange={(open) => !open && setPreviewId(null)} kind="facture-client" id={previewId} />
    </div>
  );
}
