// The quotations page: every quotation with search, status and date filters, and per row the
// conversion into a sales order, the rejection, editing, deletion and the print preview.
import { useMemo, useState } from "react";
import { ArrowRight, CircleX, FileText, Pencil, Plus, Trash2 } from "lucide-react";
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
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { ListTableRows } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import {
  convertQuotationToSalesOrder,
  deleteQuotation,
  loadQuotationsForPage,
  rejectQuotation,
} from "../../services/quotations";
import { DocumentFilterBar, emptyDocumentFilters, filterDocuments, StatusBadge, sumAmounts, type DocumentFilters } from "../common";
import { QuotationEditorDialog } from "./QuotationEditorDialog";
import { QUOTATION_STATUS_FILTERS, QUOTATION_STATUS_LABELS, quotationRowActions } from "./quotationRows";

type QuotationRow = Record<string, unknown> & { id: number; document_number: string; status: string; total_amount: number };

const NO_QUOTATIONS = { rows: [] as QuotationRow[], orderedIds: new Set<number>() };

const loadQuotationRows = async () => {
  const { rows, orderedIds } = await loadQuotationsForPage();
  return { rows: rows as QuotationRow[], orderedIds };
};

export function QuotationsPage() {
  const { isAccessGranted } = useAccess();
  const {
    value: { rows, orderedIds: ordered },
    failure,
    loading,
    reload: load,
  } = useRead(loadQuotationRows, NO_QUOTATIONS, "quotations");
  const [filters, setFilters] = useState<DocumentFilters>(emptyDocumentFilters);
  const [editor, setEditor] = useState<{ open: boolean; id?: number }>({ open: false });
  const [previewId, setPreviewId] = useState<number | null>(null);

  const shown = useMemo(
    () =>
      filterDocuments(rows, filters, (row) => ({ number: row.document_number, name: row.client_name, status: row.status, date: row.date })),
    [rows, filters],
  );
  const total = useMemo(() => sumAmounts(shown, (row) => row.total_amount), [shown]);

  const convert = async (row: QuotationRow) => {
    if (!(await confirmAction(`Convertir le devis ${row.document_number} en Bon de commande ?`))) return;
    try {
      await convertQuotationToSalesOrder(row.id);
    } catch (error) {
      console.error("Failed to convert quotation:", error);
      await showMessage(`Erreur lors de la conversion.\n\n${failureText(error)}`);
    }
    await load();
  };

  const reject = async (row: QuotationRow) => {
    if (!(await confirmAction(`Rejeter le devis ${row.document_number} ?`))) return;
    try {
      await rejectQuotation(row.id);
      await load();
    } catch (error) {
      console.error("Failed to reject quotation:", error);
      await showMessage(failureText(error, "Erreur lors du rejet du devis"));
    }
  };

  const remove = async (row: QuotationRow) => {
    if (!(await confirmAction("Êtes-vous sûr de vouloir supprimer ce devis ?"))) return;
    try {
      await deleteQuotation(row.id);
      await load();
    } catch (error) {
      console.error("Failed to delete quotation:", error);
      await showMessage(failureText(error, "Erreur lors de la suppression du devis"));
    }
  };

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
            <TableBody>
              <ListTableRows colSpan={6} failure={failure} onRetry={load} emptyText="Aucun devis trouvé" loading={loading}>
                {shown.map((row) => {
                  const actions = quotationRowActions(row.status, ordered.has(row.id), isAccessGranted);
                  return (
                    <TableRow key={row.id}>
                      <TableCell>
                        <span className="inline-flex items-center gap-2 font-medium">
                          <FileText className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
                          {row.document_number}
                        </span>
                      </TableCell>
                      <TableCell>{String(row.client_name ?? "")}</TableCell>
                      <TableCell>{formatDate(row.date as string)}</TableCell>
                      <TableCell>
                        <StatusBadge labels={QUOTATION_STATUS_LABELS} status={row.status} />
                      </TableCell>
                      <TableCell className="text-right">{`${Number(row.total_amount).toFixed(3)} TND`}</TableCell>
                      <TableActionsCell>
                        {actions.convert && (
                          <IconButton label="→ BC" title="Convertir en Bon de commande" onClick={() => void convert(row)}>
                            <ArrowRight aria-hidden="true" />
                          </IconButton>
                        )}
                        {actions.reject && (
                          <IconButton label="Rejeter" title="Rejeter ce devis" className="text-red-600" onClick={() => void reject(row)}>
                            <CircleX aria-hidden="true" />
                          </IconButton>
                        )}
                        {actions.edit && (
                          <IconButton label="Modifier" onClick={() => setEditor({ open: true, id: row.id })}>
                            <Pencil aria-hidden="true" />
                          </IconButton>
                        )}
                        {actions.remove && (
                          <IconButton label="Supprimer" onClick={() => void remove(row)}>
                            <Trash2 className="text-destructive" aria-hidden="true" />
                          </IconButton>
                        )}
                        <PrintPreviewButton onClick={() => setPreviewId(row.id)} />
                      </TableActionsCell>
                    </TableRow>
                  );
                })}
              </ListTableRows>
            </TableBody>
          </Table>
          {failure === null && !loading && (
            <div className="flex justify-between text-sm" data-testid="quotations-footer">
              <span>{`${shown.length} devis trouvé(s)`}</span>
              <span className="font-medium">{`Total: ${total.toFixed(3)} TND`}</span>
            </div>
          )}
        </CardContent>
      </Card>

      <QuotationEditorDialog
        isOpen={editor.open}
        editId={editor.id}
        onClose={() => setEditor({ open: false })}
        onSave={() => void load()}
      />
      <DocumentPreviewDialog open={previewId !== null} onOpenChange={(open) => !open && setPreviewId(null)} kind="devis" id={previewId} />
    </div>
  );
}
