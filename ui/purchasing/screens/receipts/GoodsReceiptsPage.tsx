// The page of the view "goods-receipts": the receipts with their filters and invoice, and from
// each row the preview, the editor and the deletion; the transformation of receipts into one
// supplier invoice opens the invoice editor on the prefill.
import { memo, useMemo, useState } from "react";
import { Plus } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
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
import { GOODS_RECEIPT_INVOICING, type SupplierInvoicePrefill } from "../../services/goodsReceiptInvoicing";
import {
  deleteGoodsReceipt,
  GOODS_RECEIPT_STATUS_LABELS,
  listGoodsReceipts,
  type GoodsReceiptInvoiceStatus,
  type GoodsReceiptRow,
} from "../../services/goodsReceipts";
import type { SupplierDocumentFilters as Filters } from "../../services/supplierDocumentHeader";
import { emptySupplierDocumentFilters, SupplierDocumentFilters } from "../documents/SupplierDocumentFilters";
import { SupplierDocumentRowActions, type SupplierDocumentActions } from "../documents/SupplierDocumentRowActions";
import { SupplierInvoiceEditorDialog } from "../SupplierInvoiceEditorDialog";
import { GoodsReceiptEditorDialog } from "./GoodsReceiptEditorDialog";
import { TransformReceiptsDialog } from "./TransformReceiptsDialog";

const STATUS_CHOICES = (["non_transforme", "transforme"] as const).map((value) => ({ value, label: GOODS_RECEIPT_STATUS_LABELS[value] }));


type GoodsReceiptRowActions = SupplierDocumentActions<GoodsReceiptRow>;

// One receipt of the list; a key typed in the search renders again only the rows whose receipt changed.
const GoodsReceiptListRow = memo(function GoodsReceiptListRow({
  row,
  actions,
  ...rowProps
}: { row: GoodsReceiptRow; actions: GoodsReceiptRowActions } & LongTableRowProps) {
  const transformed = row.invoice_status === "transforme";
  return (
    <TableRow {...rowProps}>
      <TableCell>{row.document_number}</TableCell>
      <TableCell>{row.fournisseur_name}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <Badge variant={transformed ? "default" : "secondary"}>{GOODS_RECEIPT_STATUS_LABELS[row.invoice_status]}</Badge>
      </TableCell>
      <TableCell>{row.supplier_invoice_number ?? "—"}</TableCell>
      <TableCell className="text-right">{formatAmount(row.total_amount)}</TableCell>
      <TableActionsCell>
        <SupplierDocumentRowActions row={row} actions={actions} canChange={actions.canChange && !transformed} />
      </TableActionsCell>
    </TableRow>
  );
});

export function GoodsReceiptsPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<Filters<GoodsReceiptInvoiceStatus>>(emptySupplierDocumentFilters);
  const source = useMemo(() => listGoodsReceipts(filters), [filters]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "goods receipts");
  const removeAfterConfirm = useRemoveAfterConfirm(load, "goods receipts");
  const [editor, setEditor] = useState<{ editId: number | null } | null>(null);
  const [preview, setPreview] = useState<number | null>(null);
  const [transforming, setTransforming] = useState(false);
  const [prefill, setPrefill] = useState<SupplierInvoicePrefill | null>(null);

  const actions = useMemo<GoodsReceiptRowActions>(
    () => ({
      canChange: isAccessGranted,
      edit: (editId) => setEditor({ editId }),
      preview: setPreview,
      remove: (row) =>
        void removeAfterConfirm(
          row.stock_movement_group_id !== null
            ? "Supprimer ce bon de réception ? Le mouvement de stock (entrée) associé sera également supprimé et le stock corrigé."
            : "Êtes-vous sûr de vouloir supprimer ce bon de réception ?",
          () => deleteGoodsReceipt(row.id),
        ),
    }),
    [isAccessGranted, removeAfterConfirm],
  );

  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Bon de réception</h1>
        <div className="flex gap-2">
          {isAccessGranted && (
            <Button type="button" variant="outline" onClick={() => setTransforming(true)}>
              Transformer en Facture Fournisseur
            </Button>
          )}
          <Button type="button" onClick={() => setEditor({ editId: null })}>
            <Plus />
            Nouveau bon de réception
          </Button>
        </div>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Consultation des bons de réception</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <SupplierDocumentFilters idPrefix="goods-receipts" filters={filters} onChange={setFilters} statuses={STATUS_CHOICES} />
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Réf.</TableHead>
                <TableHead>Fournisseur</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead>Facture</TableHead>
                <TableHead className="text-right">Total TTC</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              colSpan={7}
              failure={failure}
              onRetry={load}
              emptyText="Aucun bon de réception trouvé"
              loading={loading}
              renderRow={(row, _index, rowProps) => <GoodsReceiptListRow row={row} actions={actions} {...rowProps} />}
            />
          </Table>
          {summary && <p className="text-sm">{summary.count} bon(s) de réception trouvé(s)</p>}
        </CardContent>
      </Card>
      <GoodsReceiptEditorDialog
        isOpen={editor !== null}
        editId={editor?.editId ?? null}
        onClose={() => setEditor(null)}
        onSave={() => void load()}
      />
      <DocumentPreviewDialog open={preview !== null} onOpenChange={(open) => !open && setPreview(null)} kind="bon-reception" id={preview} />
      <TransformReceiptsDialog
        open={transforming}
        onOpenChange={setTransforming}
        onProceed={(next) => {
          setTransforming(false);
          setPrefill(next);
        }}
      />
      <SupplierInvoiceEditorDialog
        isOpen={prefill !== null}
        prefill={prefill}
        receipts={GOODS_RECEIPT_INVOICING}
        onClose={() => setPrefill(null)}
        onSave={() => void load()}
      />
    </div>
  );
}
