// The sales orders page: every order with its client, total, status shown and advances, and per
// row editing, the print preview, confirmation, cancellation, an advance, the delivery note and
// deletion. One delivery note is created at a time.
import { memo, useMemo, useRef, useState } from "react";
import { Check, CircleX, Pencil, Plus, Receipt, Trash2, Truck } from "lucide-react";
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
import { checkOrderStockShortfall, createDeliveryNoteFromSalesOrder } from "../../services/deliveryNotes";
import { salesOrderListSource } from "../../services/salesOrderList";
import { cancelSalesOrder, confirmSalesOrder, deleteSalesOrder, type SalesOrderListRow } from "../../services/salesOrders";
import { orderDeliveryWarehouseId } from "../../services/warehouse";
import { DocumentNumberCell, DocumentFilterBar, emptyDocumentFilters, StatusBadge, type DocumentFilters } from "../common";
import { AdvanceDialog } from "./AdvanceDialog";
import { SalesOrderEditorDialog } from "./SalesOrderEditorDialog";
import { SALES_ORDER_STATUS_FILTERS, SALES_ORDER_STATUS_LABELS, salesOrderRowActions, stockShortfallQuestion } from "./salesOrderRows";
import { failureText } from "../../../host/failureText";

interface OrderRowHandlers {
  edit: (id: number) => void;
  preview: (id: number) => void;
  confirm: (row: SalesOrderListRow) => void;
  advance: (row: SalesOrderListRow) => void;
  deliver: (row: SalesOrderListRow) => void;
  cancel: (row: SalesOrderListRow) => void;
  remove: (row: SalesOrderListRow) => void;
}

interface OrderListRowProps extends LongTableRowProps {
  row: SalesOrderListRow;
  canChange: boolean;
  /** The order whose delivery note is being created, if any. */
  delivering: number | null;
  handlers: OrderRowHandlers;
}

const OrderListRow = memo(function OrderListRow({ row, canChange, delivering, handlers, ...rowProps }: OrderListRowProps) {
  const actions = salesOrderRowActions(row, canChange);
  return (
    <TableRow {...rowProps}>
      <DocumentNumberCell number={row.document_number} />
      <TableCell>{row.client_name ?? ""}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <StatusBadge labels={SALES_ORDER_STATUS_LABELS} status={row.display_status} />
      </TableCell>
      <TableCell className="text-right">{formatAmount(Number(row.total_amount))}</TableCell>
      <TableCell className="text-right">
        {row.avance_total > 0 ? (
          <span className="text-green-700">{formatAmount(row.avance_total)}</span>
        ) : (
          <span className="text-xs text-slate-500">—</span>
        )}
      </TableCell>
      <TableActionsCell>
        {actions.edit && (
          <IconButton label="Modifier" onClick={() => handlers.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => handlers.preview(row.id)} />
        {actions.confirm && (
          <IconButton label="Confirmer" onClick={() => handlers.confirm(row)}>
            <Check aria-hidden="true" />
          </IconButton>
        )}
        {actions.advance && (
          <IconButton label="Avance" className="text-amber-700" onClick={() => handlers.advance(row)}>
            <Receipt aria-hidden="true" />
          </IconButton>
        )}
        {actions.deliver && (
          <IconButton label={delivering === row.id ? "Création…" : "Créer BL"} disabled={delivering !== null} onClick={() => handlers.deliver(row)}>
            <Truck aria-hidden="true" />
          </IconButton>
        )}
        {actions.cancel && (
          <IconButton label="Annulation" className="text-red-600" onClick={() => handlers.cancel(row)}>
            <CircleX aria-hidden="true" />
          </IconButton>
        )}
        {actions.remove && (
          <IconButton label="Supprimer ce bon de commande" onClick={() => handlers.remove(row)}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        )}
      </TableActionsCell>
    </TableRow>
  );
});

export function SalesOrdersPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<DocumentFilters>(emptyDocumentFilters);
  const source = useMemo(() => salesOrderListSource(filters), [filters]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "sales orders");
  const removeAfterConfirm = useRemoveAfterConfirm(load, "sales orders");
  const [editor, setEditor] = useState<{ open: boolean; id?: number }>({ open: false });
  const [previewId, setPreviewId] = useState<number | null>(null);
  const [advanceTarget, setAdvanceTarget] = useState<SalesOrderListRow | null>(null);
  const [delivering, setDelivering] = useState<number | null>(null);
  // Read synchronously, so two clicks in the same instant cannot both start a delivery.
  const deliveringRef = useRef(false);

  const handlers = useMemo<OrderRowHandlers>(() => {
    const confirmOrder = async (row: SalesOrderListRow) => {
      try {
        await confirmSalesOrder(row.id);
        await load();
      } catch (error) {
        console.error("Failed to confirm order:", error);
        await showMessage(failureText(error, "Erreur lors de la confirmation"));
      }
    };

    const cancelOrder = async (row: SalesOrderListRow) => {
      if (!(await confirmAction("Annuler ce bon de commande ?", "Confirmation"))) return;
      try {
        await cancelSalesOrder(row.id);
        await load();
      } catch (error) {
        console.error("Failed to cancel order:", error);
        await showMessage(failureText(error, "Erreur lors de l'annulation"));
      }
    };

    const removeOrder = (row: SalesOrderListRow) =>
      removeAfterConfirm(
        "Êtes-vous sûr de vouloir supprimer ce bon de commande ?",
        () => deleteSalesOrder(row.id),
        "Erreur lors de la suppression du bon de commande",
      );

    const deliver = async (row: SalesOrderListRow) => {
      if (deliveringRef.current) return;
      deliveringRef.current = true;
      setDelivering(row.id);
      try {
        const warehouseId = await orderDeliveryWarehouseId();
        const shortfalls = await checkOrderStockShortfall(row.id, warehouseId);
        if (shortfalls.length > 0 && !(await confirmAction(stockShortfallQuestion(shortfalls), "Stock négatif"))) return;
        await createDeliveryNoteFromSalesOrder(row.id, warehouseId);
        await load();
        await showMessage("Bon de livraison créé avec succès");
      } catch (error) {
        console.error("Failed to transform order:", error);
        await showMessage(failureText(error, "Erreur lors de la création du bon de livraison"));
      } finally {
        deliveringRef.current = false;
        setDelivering(null);
      }
    };

    return {
      edit: (id) => setEditor({ open: true, id }),
      preview: setPreviewId,
      confirm: (row) => void confirmOrder(row),
      advance: setAdvanceTarget,
      deliver: (row) => void deliver(row),
      cancel: (row) => void cancelOrder(row),
      remove: (row) => void removeOrder(row),
    };
  }, [load, removeAfterConfirm]);

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Bons de Commande</h1>
        <Button variant="outline" className="border-green-600 text-green-700" onClick={() => setEditor({ open: true })}>
          <Plus aria-hidden="true" />
          Créer
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des Commandes</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <DocumentFilterBar idPrefix="orders" filters={filters} onChange={setFilters} statusChoices={SALES_ORDER_STATUS_FILTERS} />

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Numéro BC</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead className="text-right">Montant TTC</TableHead>
                <TableHead className="text-right">Avance payée</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              renderRow={(row, _index, rowProps) => (
                <OrderListRow row={row} canChange={isAccessGranted} delivering={delivering} handlers={handlers} {...rowProps} />
              )}
              colSpan={7}
              failure={failure}
              onRetry={load}
              loading={loading}
              emptyText="Aucune commande trouvée"
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm" data-testid="orders-footer">
              <span>{`${summary.count} commande(s) trouvée(s)`}</span>
              <span className="font-medium">{`Total: ${formatAmount(summary.figures.total)}`}</span>
            </div>
          )}
        </CardContent>
      </Card>

      <AdvanceDialog target={advanceTarget} onClose={() => setAdvanceTarget(null)} onSaved={load} />
      <SalesOrderEditorDialog
        isOpen={editor.open}
        editId={editor.id}
        onClose={() => setEditor({ open: false })}
        onSave={() => {
          setEditor({ open: false });
          void load();
        }}
      />
      <DocumentPreviewDialog
        open={previewId !== null}
        onOpenChange={(open) => !open && setPreviewId(null)}
        kind="bon-commande"
        id={previewId}
      />
    </div>
  );
}
