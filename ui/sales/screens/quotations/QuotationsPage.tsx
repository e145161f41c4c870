// The quotations page: every quotation with search, status and date filters, and per row the
// conversion into a sales order, the rejection, editing, deletion and the print preview.
import { memo, useCallback, useMemo, useState } from "react";
import { ArrowRight, CircleX, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { failureText } from "../../../host/failureText";
import { confirmAction } from "../../../host/confirmAction";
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
import { useListSource } from "../../../kit/useListSource";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { listQuotations, quotationsPageLoad, type QuotationListRow as QuotationRow } from "../../services/quotationList";
import { convertQuotationToSalesOrder, deleteQuotation, rejectQuotation } from "../../services/quotations";
import { DocumentNumberCell, DocumentFilterBar, emptyDocumentFilters, StatusBadge, type DocumentFilters } from "../common";
import { QuotationEditorDialog } from "./QuotationEditorDialog";
import { QUOTATION_STATUS_FILTERS, QUOTATION_STATUS_LABELS, quotationRowActions } from "./quotationRows";

interface QuotationRowHandlers {
  convert: (row: QuotationRow) => void;
  reject: (row: QuotationRow) => void;
  edit: (id: number) => void;
  remove: (row: QuotationRow) => void;
  preview: (id: number) => void;
}

interface QuotationListRowProps extends LongTableRowProps {
  row: QuotationRow;
  canChange: boolean;
  handlers: QuotationRowHandlers;
}

const QuotationListRow = memo(function QuotationListRow({ row, canChange, handlers, ...rowProps }: QuotationListRowProps) {
  const actions = quotationRowActions(row.status, row.ordered, canChange);
  return (
    <TableRow {...rowProps}>
      <DocumentNumberCell number={row.document_number} />
      <TableCell>{String(row.client_name ?? "")}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <StatusBadge labels={QUOTATION_STATUS_LABELS} status={row.status} />
      </TableCell>
      <TableCell className="text-right">{`${Number(row.total_amount).toFixed(3)} TND`}</TableCell>
      <TableActionsCell>
        {actions.convert && (
          <IconButton label="→ BC" title="Convertir en Bon de commande" onClick={() => handlers.convert(row)}>
            <ArrowRight aria-hidden="true" />
          </IconButton>
        )}
        {actions.reject && (
          <IconButton label="Rejeter" title="Rejeter ce devis" className="text-red-600" onClick={() => handlers.reject(row)}>
            <CircleX aria-hidden="true" />
          </IconButton>
        )}
        {actions.edit && (
          <IconButton label="Modifier" onClick={() => handlers.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        {actions.remove && (
          <IconButton label="Supprimer" onClick={() => handlers.remove(row)}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => handlers.preview(row.id)} />
      </TableActionsCell>
    </TableRow>
  );
});

export function QuotationsPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<DocumentFilters>(emptyDocumentFilters);
  // Each page load (the page shown, then after each write from it) marks the ordered quotations
  // accepted before its first read; the filters read within the same load.
  const [pageLoad, setPageLoad] = useState(quotationsPageLoad);
  const source = useMemo(() => listQuotations(filters, pageLoad), [filters, pageLoad]);
  const { list, summary, failure, loading } = useListSource(source, "quotations");
  const load = useCallback(() => setPageLoad(() => quotationsPageLoad()), []);
  const [editor, setEditor] = useState<{ open: boolean; id?: number }>({ open: false });
  const [previewId, setPreviewId] = useState<number | null>(null);

  const handlers = useMemo<QuotationRowHandlers>(() => {
    const convert = async (row: QuotationRow) => {
      if (!(await confirmAction(`Convertir le devis ${row.document_number} en Bon de commande ?`))) return;
      try {
        await convertQuotationToSalesOrder(row.id);
      } catch (error) {
        console.error("Failed to convert quotation:", error);
        await showMessage(`Erreur lors de la conversion.\n\n${failureText(error)}`);
      }
      load();
    };

    const reject = async (row: QuotationRow) => {
      if (!(await confirmAction(`Rejeter le devis ${row.document_number} ?`))) return;
      try {
        await rejectQuotation(row.id);
        load();
      } catch (error) {
        console.error("Failed to reject quotation:", error);
        await showMessage(failureText(error, "Erreur lors du rejet du devis"));
      }
    };

    const remove = async (row: QuotationRow) => {
      if (!(await confirmAction("Êtes-vous sûr de vouloir supprimer ce devis ?"))) return;
      try {
        await deleteQuotation(row.id);
        load();
      } catch (error) {
        console.error("Failed to delete quotation:", error);
        await showMessage(failureText(error, "Erreur lors de la suppression du devis"));
      }
    };

    return {
      convert: (row) => void convert(row),
      reject: (row) => void reject(row),
      edit: (id) => setEditor({ open: true, id }),
      remove: (row) => void remove(row),
      preview: setPreviewId,
    };
  }, [load]);

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Devis</h1>
        <Button onClick={() => setEditor({ open: true })}>
          <Plus aria-hidden="true" />
          Nouveau Devis
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des Devis</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <DocumentFilterBar idPrefix="quotations" filters={filters} onChange={setFilters} statusChoices={QUOTATION_STATUS_FILTERS} />

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Numéro</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead className="text-right">Montant</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              renderRow={(row, _index, rowProps) => <QuotationListRow row={row} canChange={isAccessGranted} handlers={handlers} {...rowProps} />}
              colSpan={6}
              failure={failure}
              onRetry={load}
              loading={loading}
              emptyText="Aucun devis trouvé"
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm" data-testid="quotations-footer">
              <span>{`${summary.count} devis trouvé(s)`}</span>
              <span className="font-medium">{`Total: ${summary.figures.total.toFixed(3)} TND`}</span>
            </div>
          )}
        </CardContent>
      </Card>

      <QuotationEditorDialog
        isOpen={editor.open}
        editId={editor.id}
        onClose={() => setEditor({ open: false })}
        onSave={load}
      />
      <DocumentPreviewDialog open={previewId !== null} onOpenChange={(open) => !open && setPreviewId(null)} kind="devis" id={previewId} />
    </div>
  );
}
