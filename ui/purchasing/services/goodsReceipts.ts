// Goods receipts: goods received from one supplier, entered into stock at once as one "ENT" group
// that belongs to the receipt (linked both ways) and follows its lines when it is edited or deleted.
// Creation, update and deletion each run in one transaction of the main file; the stock groups write
// the consumables file on their own and hand their undo steps to that transaction, so a failure
// anywhere leaves both files as they were. A transformed receipt can be neither edited nor deleted.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { movementTimestampFromDate } from "../../articles/services/movementTimestamp";
import {
  createStockMovementGroup,
  deleteStockMovementGroup,
  getStockMovementGroup,
  updateStockMovementGroup,
  withGroupTransaction,
  type RollbackStep,
  type StockGroupLineInput,
} from "../../articles/services/stockGroups";
import { getDefaultWarehouseId, isAdvancedStockMode } from "../../articles/services/stockMode";
import type { SupplierDocumentInput, SupplierDocumentLine } from "./supplierDocumentLines";
import type { ListSource } from "../../data/listQuery";
import {
  checkSupplierDocumentInput,
  HEADER_ASSIGNMENTS,
  HEADER_COLUMN_LIST,
  HEADER_PLACEHOLDERS,
  headerValues,
  supplierDocumentListSource,
  withNumericAmounts,
  type SupplierDocumentFilters,
  type SupplierDocumentForEdit,
  type SupplierDocumentListRow,
} from "./supplierDocumentHeader";
import { stockLinesFromDocumentLines } from "./supplierDocumentStock";
import { insertSupplierDocumentItems, loadSupplierDocumentItems } from "./supplierDocumentStore";

export type GoodsReceiptInvoiceStatus = "non_transforme" | "transforme";

export const GOODS_RECEIPT_STATUS_LABELS: Record<GoodsReceiptInvoiceStatus, string> = {
  non_transforme: "Non transformé",
  transforme: "Transformé",
};

/** A stored "transforme" reads as itself; anything else, empty and null included, as "non_transforme". */
export function readGoodsReceiptInvoiceStatus(stored: unknown): GoodsReceiptInvoiceStatus {
  return stored === "transforme" ? "transforme" : "non_transforme";
}

// The same reading in SQL, of the stored status `column`.
const receiptStatusSql = (column: string) => `(CASE WHEN ${column} = 'transforme' THEN 'transforme' ELSE 'non_transforme' END)`;

export type GoodsReceiptInput = SupplierDocumentInput;

export interface GoodsReceiptRow extends SupplierDocumentListRow {
  invoice_status: GoodsReceiptInvoiceStatus;
  supplier_invoice_id: number | null;
  supplier_invoice_number: string | null;
  stock_movement_group_id: number | null;
}

export interface GoodsReceiptForEdit extends SupplierDocumentForEdit {
  invoice_status: GoodsReceiptInvoiceStatus;
}

const NOT_FOUND = "Bon de réception introuvable.";
const EDIT_REFUSED = "Modification interdite : ce bon de réception a déjà été transformé en facture fournisseur.";
const DELETE_REFUSED = "Suppression interdite : ce bon de réception a déjà été transformé en facture fournisseur.";
const SOURCE = "bon_reception";
const groupNotes = (reference: string) => `Bon de réception ${reference.trim()}`;

// The receipts with their supplier's name and their invoice's reference, the stored invoice status
// given as `status`.
const receiptsSelect = (status: string) =>
  "SELECT r.id, r.document_number, r.fournisseur_id, f.societe AS fournisseur_name, r.date, r.subtotal, r.tva_amount, " +
  `r.total_amount, ${status} AS invoice_status, r.supplier_invoice_id, si.document_number AS supplier_invoice_number, ` +
  "r.stock_movement_group_id, r.created_at FROM goods_receipts r LEFT JOIN fournisseurs f ON f.id = r.fournisseur_id " +
  "LEFT JOIN supplier_invoices si ON si.id = r.supplier_invoice_id";
const LIST_SQL = receiptsSelect("r.invoice_status");
const LIST_ORDER = " ORDER BY r.created_at DESC, r.id DESC";
const LISTED_RECEIPTS = receiptsSelect(receiptStatusSql("r.invoice_status"));

async function selectReceiptRows(where: string, values: unknown[], db: Executor): Promise<GoodsReceiptRow[]> {
  const rows = await db.select<Omit<GoodsReceiptRow, "invoice_status"> & { invoice_status: unknown }>(
    LIST_SQL + where + LIST_ORDER,
    values,
  );
  return rows.map((row) => ({
    ...withNumericAmounts(row),
    invoice_status: readGoodsReceiptInvoiceStatus(row.invoice_status),
    supplier_invoice_number: row.supplier_invoice_number ?? null,
  }));
}

/** The receipts list: each receipt with its supplier's name and its invoice's reference, newest first, under the page's filters. */
export function listGoodsReceipts(filters: SupplierDocumentFilters<GoodsReceiptInvoiceStatus>, db: Executor = getDatabase()): ListSource<GoodsReceiptRow> {
  return supplierDocumentListSource<GoodsReceiptInvoiceStatus, GoodsReceiptRow>(LISTED_RECEIPTS, "invoice_status", filters, db);
}

export function listGoodsReceiptsOfSupplier(supplierId: number, db: Executor = getDatabase()): Promise<GoodsReceiptRow[]> {
  return selectReceiptRows(" WHERE r.fournisseur_id = ?", [supplierId], db);
}

/**
 * Books the receipt's stock entry ("ENT", source "bon_reception", dated by the receipt) and links
 * it both ways. In advanced mode it enters the default warehouse. Inside the caller's transaction
 * when `db` is one; the consumable undo steps go to `callerUndo`.
 */
export async function createReceiptStockGroup(
  receiptId: number,
  reference: string,
  date: string,
  stockLines: StockGroupLineInput[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<number> {
  return withGroupTransaction(
    db,
    async (tx, undo) => {
      const warehouseId = (await isAdvancedStockMode(tx)) ? await getDefaultWarehouseId(tx) : null;
      const groupId = await createStockMovementGroup(
        {
          type: "IN",
          source: SOURCE,
          notes: groupNotes(reference),
          created_at: movementTimestampFromDate(date),
          warehouse_id: warehouseId,
          lines: stockLines,
        },
        tx,
        cdb,
        undo,
      );
      await tx.execute("UPDATE stock_movement_groups SET goods_receipt_id = ? WHERE id = ?", [receiptId, groupId]);
      await tx.execute("UPDATE goods_receipts SET stock_movement_group_id = ? WHERE id = ?", [groupId, receiptId]);
      return groupId;
    },
    callerUndo,
  );
}

export async function createGoodsReceipt(
  input: GoodsReceiptInput,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<number> {
  checkSupplierDocumentInput(input, "La référence du bon de réception est obligatoire.");
  const stockLines = await stockLinesFromDocumentLines(input.lines, db, cdb);
  return withGroupTransaction(db, async (tx, undo) => {
    const inserted = await tx.execute(
      `INSERT INTO goods_receipts (${HEADER_COLUMN_LIST}, invoice_status) VALUES (${HEADER_PLACEHOLDERS}, 'non_transforme')`,
      headerValues(input),
    );
    const receiptId = inserted.lastInsertId;
    if (!receiptId) throw new Error("Échec insertion bon de réception.");
    await insertSupplierDocumentItems("goods_receipt", receiptId, input.lines, tx);
    if (stockLines.length > 0) await createReceiptStockGroup(receiptId, input.document_number, input.date, stockLines, tx, cdb, undo);
    return receiptId;
  });
}

interface ReceiptState {
  invoice_status: unknown;
  stock_movement_group_id: number | null;
}

async function readReceiptState(receiptId: number, refused: string, db: Executor): Promise<ReceiptState> {
  const [row] = await db.select<ReceiptState>(
    "SELECT invoice_status, stock_movement_group_id FROM goods_receipts WHERE id = ?",
    [receiptId],
  );
  if (!row) throw new Error(NOT_FOUND);
  if (readGoodsReceiptInvoiceStatus(row.invoice_status) === "transforme") throw new Error(refused);
  return row;
}

/** Brings the stock entry in step with the new lines (adjusted, removed or booked), then rewrites header and lines. */
export async function updateGoodsReceipt(
  receiptId: number,
  input: GoodsReceiptInput,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  checkSupplierDocumentInput(input, "La référence du bon de réception est obligatoire.");
  await withGroupTransaction(db, async (tx, undo) => {
    const state = await readReceiptState(receiptId, EDIT_REFUSED, tx);
    const stockLines = await stockLinesFromDocumentLines(input.lines, tx, cdb);
    const group = state.stock_movement_group_id === null ? null : await getStockMovementGroup(state.stock_movement_group_id, tx, cdb);
    let link: number | null = null;
    if (group && stockLines.length > 0) {
      // The group keeps its number, its time of day and the warehouse it was booked in.
      await updateStockMovementGroup(
        group.id,
        stockLines,
        { notes: groupNotes(input.document_number), date: input.date.slice(0, 10) },
        tx,
        cdb,
        undo,
      );
      link = group.id;
    } else if (group) {
      await deleteStockMovementGroup(group.id, tx, cdb, undo);
    } else if (stockLines.length > 0) {
      link = await createReceiptStockGroup(receiptId, input.document_number, input.date, stockLines, tx, cdb, undo);
    }
    await tx.execute(
      `UPDATE goods_receipts SET ${HEADER_ASSIGNMENTS}, stock_movement_group_id = ? WHERE id = ?`,
      [...headerValues(input), link, receiptId],
    );
    await tx.execute("DELETE FROM goods_receipt_items WHERE goods_receipt_id = ?", [receiptId]);
    await insertSupplierDocumentItems("goods_receipt", receiptId, input.lines, tx);
  });
}

/** Removes the stock entry (stock corrected), the lines and the receipt; a dangling link is ignored. */
export async function deleteGoodsReceipt(
  receiptId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  await withGroupTransaction(db, async (tx, undo) => {
    const state = await readReceiptState(receiptId, DELETE_REFUSED, tx);
    const groupId = state.stock_movement_group_id;
    if (groupId !== null && (await tx.select("SELECT id FROM stock_movement_groups WHERE id = ?", [groupId])).length > 0) {
      await deleteStockMovementGroup(groupId, tx, cdb, undo);
    }
    await tx.execute("DELETE FROM goods_receipt_items WHERE goods_receipt_id = ?", [receiptId]);
    await tx.execute("DELETE FROM goods_receipts WHERE id = ?", [receiptId]);
  });
}

export function getGoodsReceiptItems(
  receiptId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<SupplierDocumentLine[]> {
  return loadSupplierDocumentItems("goods_receipt", receiptId, db, cdb);
}

export async function getGoodsReceiptForEdit(
  receiptId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<GoodsReceiptForEdit> {
  const [row] = await db.select<{
    document_number: string;
    fournisseur_id: number;
    date: string | null;
    notes: string | null;
    invoice_status: unknown;
  }>("SELECT document_number, fournisseur_id, date, notes, invoice_status FROM goods_receipts WHERE id = ?", [receiptId]);
  if (!row) throw new Error(NOT_FOUND);
  const status = readGoodsReceiptInvoiceStatus(row.invoice_status);
  if (status === "transforme") throw new Error(EDIT_REFUSED);
  return {
    id: receiptId,
    document_number: row.document_number,
    fournisseur_id: row.fournisseur_id,
    date: String(row.date ?? "").slice(0, 10),
    notes: row.notes,
    invoice_status: status,
    items: await getGoodsReceiptItems(receiptId, db, cdb),
  };
}
