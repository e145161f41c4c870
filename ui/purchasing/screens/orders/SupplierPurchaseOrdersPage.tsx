// The page of the view "supplier-purchase-orders": the orders with their filters, the status menu
// of each row, and from each row the preview, the editor and the deletion.
import { memo, useMemo, useState } from "react";
import { Plus } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Popover,
  PopoverContent,
  PopoverTrigger,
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
import type { SupplierDocumentFilters as Filters } from "../../services/supplierDocumentHeader";
import {
  deleteSupplierPurchaseOrder,
  listSupplierPurchaseOrders,
  setSupplierPurchaseOrderStatus,
  SUPPLIER_PURCHASE_ORDER_STATUS_BADGES,
  SUPPLIER_PURCHASE_ORDER_STATUS_LABELS,
  SUPPLIER_PURCHASE_ORDER_STATUSES,
  type SupplierPurchaseOrderRow,
  type SupplierPurchaseOrderStatus,
} from "../../services/supplierPurchaseOrders";
import { emptySupplierDocumentFilters, SupplierDocumentFilters } from "../documents/SupplierDocumentFilters";
import { SupplierDocumentRowActions, type SupplierDocumentActions } from "../documents/SupplierDocumentRowActions";
import { SupplierPurchaseOrderEditorDialog } from "./SupplierPurchaseOrderEditorDialog";
import { failureText } from "../../../host/failureText";

const STATUS_CHOICES = SUPPLIER_PURCHASE_ORDER_STATUSES.map((value) => ({ value, label: SUPPLIER_PURCHASE_ORDER_STATUS_LABELS[value] }));

function StatusMenu({ row, onChoose }: { row: SupplierPurchaseOrderRow; onChoose: (status: SupplierPurchaseOrderStatus) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" title="Changer le statut">
          <Badge variant={SUPPLIER_PURCHASE_ORDER_STATUS_BADGES[row.status]}>{SUPPLIER_PURCHASE_ORDER_STATUS_LABELS[row.status]}</Badge>
        </button>
      </PopoverTrigger>
      <PopoverContent className="w-44 p-1">
        {STATUS_CHOICES.map((choice) => (
          <button
            key={choice.value}
            type="button"
            className={`block w-full rounded px-2 py-1 text-left text-sm hover:bg-accent ${choice.value === row.status ? "font-bold" : ""}`}
            onClick={() => {
              setOpen(false);
              onChoose(choice.value);
            }}
          >
            {choice.label}
          </button>
        ))}
      </PopoverContent>
    </Popover>
  );
}

interface SupplierPurchaseOrderRowActions extends SupplierDocumentActions<SupplierPurchaseOrderRow> {
  changeStatus: (row: SupplierPurchaseOrderRow, status: SupplierPurchaseOrderStatus) => void;
}

// One order of the list; a key typed in the search renders again only the rows whose order changed.
const SupplierPurchaseOrderRow = memo(function SupplierPurchaseOrderRow({
  row,
  actions,
  ...rowProps
}: { row: SupplierPurchaseOrderRow; actions: SupplierPurchaseOrderRowActions } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell>{row.document_number}</TableCell>
      <TableCell>{row.fournisseur_name}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <StatusMenu row={row} onChoose={(status) => actions.changeStatus(row, status)} />
      </TableCell>
      <TableCell className="text-right">{formatAmount(row.total_amount)}</TableCell>
      <TableActionsCell>
        <SupplierDocumentRowActions row={row} actions={actions} canChange={actions.canChange} />
      </TableActionsCell>
    </TableRow>
  );
});

export function SupplierPurchaseOrdersPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<Filters<SupplierPurchaseOrderStatus>>(emptySupplierDocumentFilters);
  const source = useMemo(() => listSupplierPurchaseOrders(filters), [filters]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "supplier purchase orders");
  const removeAfterConfirm = useRemoveAfterConfirm(load, "supplier purchase orders");
  const [editor, setEditor] = useState<{ editId: number | null } | null>(null);
  const [preview, setPreview] = useState<number | null>(null);

  const actions = useMemo<SupplierPurchaseOrderRowActions>(
    () => ({
      canChange: isAccessGranted,
      changeStatus: (row, status) =>
        void (async () => {
          try {
            await setSupplierPurchaseOrderStatus(row.id, status);
            await load();
          } catch (error) {
            console.error("Failed to update status:", error);
            await showMessage(failureText(error, "Erreur lors du changement de statut."));
          }
        })(),
      edit: (editId) => setEditor({ editId }),
      preview: setPreview,
      remove: (row) =>
        void removeAfterConfirm("Êtes-vous sûr de vouloir supprimer ce bon de commande fournisseur ?", () =>
          deleteSupplierPurchaseOrder(row.id),
        ),
    }),
    [isAccessGranted, load, removeAfterConfirm],
  );

  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Bon de commande fournisseur</h1>
        <Button type="button" onClick={() => setEditor({ editId: null })}>
          <Plus />
          Nouveau bon de commande
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Consultation des bons de commande fournisseur</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <SupplierDocumentFilters idPrefix="supplier-orders" filters={filters} onChange={setFilters} statuses={STATUS_CHOICES} />
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Réf.</TableHead>
                <TableHead>Fournisseur</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead className="text-right">Total TTC</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              colSpan={6}
              failure={failure}
              onRetry={load}
              emptyText="Aucun bon de commande trouvé"
              loading={loading}
              renderRow={(row, _index, rowProps) => <SupplierPurchaseOrderRow row={row} actions={actions} {...rowProps} />}
            />
          </Table>
          {summary && <p className="text-sm">{summary.count} bon(s) de commande trouvé(s)</p>}
        </CardContent>
      </Card>
      <SupplierPurchaseOrderEditorDialog
        isOpen={editor !== null}
        editId={editor?.editId ?? null}
        onClose={() => setEditor(null)}
        onSave={() => void load()}
      />
      <DocumentPreviewDialog
        open={preview !== null}
        onOpenChange={(open) => !open && setPreview(null)}
        kind="bon-commande-fournisseur"
        id={preview}
      />
    </div>
  );
}
