// The page of the view "goods-receipts": the receipts with their filters and invoice, and from
// each row the preview, the editor and the deletion; the transformation of receipts into one
// supplier invoice opens the invoice editor on the prefill.
import { useCallback, useEffect, useMemo, useState } from "react";
import { Eye, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { confirmAction } from "../../../host/confirmAction";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { GOODS_RECEIPT_INVOICING, type SupplierInvoicePrefill } from "../../services/goodsReceiptInvoicing";
import {
  deleteGoodsReceipt,
  GOODS_RECEIPT_STATUS_LABELS,
  listGoodsReceipts,
  type GoodsReceiptInvoiceStatus,
  type GoodsReceiptRow,
} from "../../services/goodsReceipts";
import { filterSupplierDocumentRows, type SupplierDocumentFilters as Filters } from "../../services/supplierDocumentHeader";
import { emptySupplierDocumentFilters, SupplierDocumentFilters } from "../documents/SupplierDocumentFilters";
import { SupplierInvoiceEditorDialog } from "../SupplierInvoiceEditorDialog";
import { GoodsReceiptEditorDialog } from "./GoodsReceiptEditorDialog";
import { TransformReceiptsDialog } from "./TransformReceiptsDialog";

const STATUS_CHOICES = (["non_transforme", "transforme"] as const).map((value) => ({ value, label: GOODS_RECEIPT_STATUS_LABELS[value] }));

export function GoodsReceiptsPage() {
  const { isAccessGranted } = useAccess();
  const [rows, setRows] = useState<GoodsReceiptRow[]>([]);
  const [filters, setFilters] = useState<Filters<GoodsReceiptInvoiceStatus>>(emptySupplierDocumentFilters);
  const [editor, setEditor] = useState<{ editId: number | null } | null>(null);
  const [preview, setPreview] = useState<number | null>(null);
  const [transforming, setTransforming] = useState(false);
  const [prefill, setPrefill] = useState<SupplierInvoicePrefill | null>(null);

  const load = useCallback(async () => {
    try {
      setRows(await listGoodsReceipts());
    } catch (error) {
      console.error("Failed to load goods receipts:", error);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const visible = useMemo(() => filterSupplierDocumentRows(rows, filters, (row) => row.invoice_status), [rows, filters]);

  const remove = async (row: GoodsReceiptRow) => {
    const message =
      row.stock_movement_group_id !== null
        ? "Supprimer ce bon de réception ? Le mouvement de stock (entrée) associé sera également supprimé et le stock corrigé."
        : "Êtes-vous sûr de vouloir supprimer ce bon de réception ?";
    if (!(await confirmAction(message))) return;
    try {
      await deleteGoodsReceipt(row.id);
      await load();
    } catch (error) {
      console.error("Failed to delete goods receipt:", error);
      window.alert((error instanceof Error && error.message) || "Erreur lors de la suppression.");
    }
  };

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
                <TableHead>Total TTC</TableHead>
                <TableHead>Actions</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {visible.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={7} className="text-center">
                    Aucun bon de réception trouvé
                  </TableCell>
                </TableRow>
              ) : (
                visible.map((row) => {
                  const transformed = row.invoice_status === "transforme";
                  return (
                    <TableRow key={row.id}>
                      <TableCell>{row.document_number}</TableCell>
                      <TableCell>{row.fournisseur_name}</TableCell>
                      <TableCell>{formatDate(row.date)}</TableCell>
                      <TableCell>
                        <Badge variant={transformed ? "default" : "secondary"}>{GOODS_RECEIPT_STATUS_LABELS[row.invoice_status]}</Badge>
                      </TableCell>
                      <TableCell>{row.supplier_invoice_number ?? "—"}</TableCell>
                      <TableCell>{formatAmount(row.total_amount)}</TableCell>
                      <TableCell>
                        <div className="flex flex-wrap gap-1">
                          <Button type="button" size="sm" variant="outline" onClick={() => setPreview(row.id)}>
                            <Eye />
                            Voir
                          </Button>
                          {isAccessGranted && !transformed && (
                            <>
                              <Button type="button" size="sm" variant="outline" onClick={() => setEditor({ editId: row.id })}>
                                <Pencil />
                                Modifier
                              </Button>
                              <Button type="button" size="sm" variant="outline" onClick={() => void remove(row)}>
                                <Trash2 />
                                Supprimer
                              </Button>
                            </>
                          )}
                        </div>
                      </TableCell>
                    </TableRow>
                  );
                })
              )}
            </TableBody>
          </Table>
          <p className="text-sm">{visible.length} bon(s) de réception trouvé(s)</p>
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
