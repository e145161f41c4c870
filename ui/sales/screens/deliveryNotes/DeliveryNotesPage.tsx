// The delivery notes page: every note with its client and, in the advanced stock mode, its
// warehouse; per row the invoice, the warehouse change, editing, deletion and the print preview.
// Invoices are made one after another, so two notes of one order clicked together share the
// order's single invoice.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { FilePlus2, Filter, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { failureText, READ_FAILED } from "../../../host/failureText";
import { confirmAction } from "../../../host/confirmAction";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  IconButton,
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
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { useRead } from "../../../kit/useRead";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { deliveryNoteListSource } from "../../services/deliveryNoteList";
import { deleteDeliveryNote, type DeliveryNoteListRow } from "../../services/deliveryNotes";
import { invoiceDeliveryNote } from "../../services/invoicing";
import { DocumentNumberCell, DocumentFilterBar, emptyDocumentFilters, type DocumentFilters } from "../common";
import { DeliveryNoteEditorDialog } from "./DeliveryNoteEditorDialog";
import { DeliveryNoteWarehouseDialog } from "./DeliveryNoteWarehouseDialog";
import { NewDeliveryNoteDialog } from "./NewDeliveryNoteDialog";
import { deliveryNoteRowActions, proposedWarehouseId, type StockSetup } from "./deliveryNoteRows";
import { readStockSetup } from "./stockSetup";

const SIMPLE_STOCK: StockSetup = { advanced: false, warehouses: [], defaultWarehouseId: null };

interface NoteRowHandlers {
  invoice: (row: DeliveryNoteListRow) => void;
  moveWarehouse: (row: DeliveryNoteListRow) => void;
  edit: (id: number) => void;
  remove: (row: DeliveryNoteListRow) => void;
  preview: (id: number) => void;
}

interface NoteListRowProps extends LongTableRowProps {
  row: DeliveryNoteListRow;
  canChange: boolean;
  advanced: boolean;
  defaultWarehouseId: number | null;
  busy: boolean;
  deleting: boolean;
  handlers: NoteRowHandlers;
}

const NoteListRow = memo(function NoteListRow({ row, canChange, advanced, defaultWarehouseId, busy, deleting, handlers, ...rowProps }: NoteListRowProps) {
  const actions = deliveryNoteRowActions(row, canChange, advanced);
  return (
    <TableRow {...rowProps}>
      <DocumentNumberCell number={row.document_number} />
      <TableCell>{row.client_name ?? ""}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      {advanced && (
        <TableCell>
          <span className="inline-flex items-center gap-2">
            {row.warehouse_name ?? "—"}
            {row.warehouse_id !== null && row.warehouse_id === defaultWarehouseId && (
              <span className="text-xs text-muted-foreground">(par défaut)</span>
            )}
            {actions.changeWarehouse && (
              <Button variant="outline" size="sm" className="h-6 px-2 text-xs" onClick={() => handlers.moveWarehouse(row)}>
                Changer
              </Button>
            )}
          </span>
        </TableCell>
      )}
      <TableActionsCell>
        {actions.invoice ? (
          <IconButton label={busy ? "Création..." : "Créer Facture"} disabled={busy} onClick={() => handlers.invoice(row)}>
            <FilePlus2 aria-hidden="true" />
          </IconButton>
        ) : (
          <span className="text-xs italic text-muted-foreground">Facture créée</span>
        )}
        {actions.edit && (
          <IconButton label="Modifier" onClick={() => handlers.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        {actions.remove && (
          <IconButton label="Supprimer" disabled={deleting} onClick={() => handlers.remove(row)}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => handlers.preview(row.id)} />
      </TableActionsCell>
    </TableRow>
  );
});

export function DeliveryNotesPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<DocumentFilters>(emptyDocumentFilters);
  const [warehouseFilter, setWarehouseFilter] = useState("");
  const [stock, setStock] = useState<StockSetup>(SIMPLE_STOCK);
  const [exitWarehouse, setExitWarehouse] = useState("");
  const [invoicing, setInvoicing] = useState<ReadonlySet<number>>(new Set());
  const [deletingId, setDeletingId] = useState<number | null>(null);
  const [editId, setEditId] = useState<number | null>(null);
  const [previewId, setPreviewId] = useState<number | null>(null);
  const [moving, setMoving] = useState<DeliveryNoteListRow | null>(null);
  const [creatingOpen, setCreatingOpen] = useState(false);
  // The invoice creations started from the page, run one after another.
  const invoiceQueue = useRef<Promise<void>>(Promise.resolve());

  const applyStock = useCallback((setup: StockSetup) => {
    setStock(setup);
    const proposed = proposedWarehouseId(setup);
    setExitWarehouse(proposed === null ? "" : String(proposed));
  }, []);

  // The stock mode and the warehouses are read again at each load of the list.
  const readStock = useCallback(async () => {
    applyStock(await readStockSetup());
    return null;
  }, [applyStock]);
  const { failure: stockFailure, reload: reloadStock } = useRead(readStock, null, "delivery notes");
  // The warehouse filter counts in the advanced stock mode only.
  const warehouse = stock.advanced ? warehouseFilter : "";
  const source = useMemo(() => deliveryNoteListSource(filters, warehouse), [filters, warehouse]);
  const { list, summary, failure: listFailure, loading, reload: reloadNotes } = useListSource(source, "delivery notes");
  const failure = listFailure ?? stockFailure;
  const load = useCallback(async () => {
    await Promise.all([reloadStock(), reloadNotes()]);
  }, [reloadStock, reloadNotes]);

  const openNewNote = async () => {
    try {
      applyStock(await readStockSetup());
      setCreatingOpen(true);
    } catch (error) {
      console.error("Failed to open BL modal:", error);
      await showMessage(failureText(error, READ_FAILED), { kind: "error" });
    }
  };

  const handlers = useMemo<NoteRowHandlers>(() => {
    const setBusy = (id: number, busy: boolean) =>
      setInvoicing((current) => {
        const next = new Set(current);
        if (busy) next.add(id);
        else next.delete(id);
        return next;
      });

    const invoice = (row: DeliveryNoteListRow) => {
      setBusy(row.id, true);
      const run = async () => {
        try {
          await invoiceDeliveryNote(row.id);
          await load();
          await showMessage("succès de création de facture");
        } catch (error) {
          console.error("Failed to transform to invoice:", error);
          await showMessage(failureText(error, "Erreur lors de la création de la facture"));
        } finally {
          setBusy(row.id, false);
        }
      };
      invoiceQueue.current = invoiceQueue.current.then(run);
    };

    const remove = async (row: DeliveryNoteListRow) => {
      if (!(await confirmAction("Voulez-vous vraiment supprimer ce bon de livraison ?", "Confirmation"))) return;
      setDeletingId(row.id);
      try {
        await deleteDeliveryNote(row.id);
        await load();
        await showMessage("Bon de livraison supprimé avec succès");
      } catch (error) {
        console.error("Failed to delete BL:", error);
        await showMessage(failureText(error, "Erreur lors de la suppression du bon de livraison"));
      } finally {
        setDeletingId(null);
      }
    };

    return {
      invoice,
      moveWarehouse: setMoving,
      edit: setEditId,
      remove: (row) => void remove(row),
      preview: setPreviewId,
    };
  }, [load]);

  const columns = stock.advanced ? 5 : 4;
  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <h1 className="text-3xl font-bold">Bons de Livraison</h1>
        <Button variant="outline" className="border-green-600 text-green-700" onClick={() => void openNewNote()}>
          <Plus aria-hidden="true" />
          Créer bon de livraison
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Consultation des Bons de Livraison</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <DocumentFilterBar idPrefix="deliveries" filters={filters} onChange={setFilters}>
            {stock.advanced && stock.warehouses.length > 0 && (
              <div className="space-y-1">
                <Label htmlFor="deliveries-warehouse" className="inline-flex items-center gap-1">
                  <Filter className="h-4 w-4" aria-hidden="true" />
                  Entrepôt
                </Label>
                <NativeSelect id="deliveries-warehouse" value={warehouseFilter} onChange={(event) => setWarehouseFilter(event.target.value)}>
                  <option value="">Tous les entrepôts</option>
                  {stock.warehouses.map((warehouse) => (
                    <option key={warehouse.id} value={String(warehouse.id)}>
                      {warehouse.name}
                    </option>
                  ))}
                </NativeSelect>
              </div>
            )}
          </DocumentFilterBar>

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Numéro BL</TableHead>
                <TableHead>Client</TableHead>
                <TableHead>Date</TableHead>
                {stock.advanced && <TableHead>Entrepôt</TableHead>}
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              renderRow={(row, _index, rowProps) => (
                <NoteListRow
                  row={row}
                  canChange={isAccessGranted}
                  advanced={stock.advanced}
                  defaultWarehouseId={stock.defaultWarehouseId}
                  busy={invoicing.has(row.id)}
                  deleting={deletingId === row.id}
                  handlers={handlers}
                  {...rowProps}
                />
              )}
              colSpan={columns}
              failure={failure}
              onRetry={load}
              loading={loading}
              emptyText="Aucun bon de livraison trouvé"
            />
          </Table>
          {failure === null && summary && (
            <p className="text-sm text-muted-foreground" data-testid="deliveries-count">{`${summary.count} bon(s) de livraison trouvé(s)`}</p>
          )}
        </CardContent>
      </Card>

      <NewDeliveryNoteDialog
        isOpen={creatingOpen}
        onClose={() => setCreatingOpen(false)}
        onCreated={() => void load()}
        stock={stock}
        exitWarehouse={exitWarehouse}
        onExitWarehouseChange={setExitWarehouse}
      />
      <DeliveryNoteEditorDialog
        isOpen={editId !== null}
        deliveryNoteId={editId}
        onClose={() => setEditId(null)}
        onSaved={() => void load()}
      />
      <DeliveryNoteWarehouseDialog
        note={moving}
        warehouses={stock.warehouses}
        defaultWarehouseId={stock.defaultWarehouseId}
        onClose={() => setMoving(null)}
        onChanged={() => void load()}
      />
      <DocumentPreviewDialog open={previewId !== null} onOpenChange={(open) => !open && setPreviewId(null)} kind="bon-livraison" id={previewId} />
    </div>
  );
}
