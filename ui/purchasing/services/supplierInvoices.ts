// Supplier invoices: creation (with a stock entry on request), loading for edit, update and
// deletion. Each operation runs in one transaction of the main file; the stock groups write the
// consumables file on their own and hand their undo steps to that transaction's list, so a failure
// anywhere leaves both files as they were. An invoice made from goods receipts keeps their supplier,
// and its stock entry holds only what it bills beyond them; an edit never brings a total below what
// is paid on the invoice.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { reaches, toMillimes } from "../../data/money";
import { totalBelowPaidRefusal } from "../../data/invoiceStatus";
import { changeConsumableLines, changeLines, MAIN_LEDGER, removalOf } from "../../articles/services/groupLineChanges";
import { movementTimestampFromDate } from "../../articles/services/movementTimestamp";
import {
  createStockMovementGroup,
  deleteStockMovementGroup,
  withGroupTransaction,
  type RollbackStep,
} from "../../articles/services/stockGroups";
import { getDefaultWarehouseId, isAdvancedStockMode } from "../../articles/services/stockMode";
import type { SupplierDocumentInput, SupplierDocumentLine } from "./supplierDocumentLines";
import { checkSupplierDocumentInput, HEADER_ASSIGNMENTS, HEADER_COLUMN_LIST, HEADER_PLACEHOLDERS, headerValues, numberOrZero } from "./supplierDocumentHeader";
import { insertSupplierDocumentItems, loadSupplierDocumentItems } from "./supplierDocumentStore";
import { stockLinesFromDocumentLines } from "./supplierDocumentStock";
import { quantitiesBeyondReceipts, type InvoiceReceipts } from "./invoiceStockBeyondReceipts";

export interface SupplierInvoiceInput extends SupplierDocumentInput {
  applyStockMovements: boolean;
  /** Creation only: the goods receipts the invoice is made from. */
  goods_receipt_ids?: number[];
}

export interface SupplierInvoiceForEdit {
  id: number;
  document_number: string;
  fournisseur_id: number;
  date: string;
  notes: string | null;
  subtotal: number;
  tva_amount: number;
  total_amount: number;
  had_stock_movements: boolean;
  from_receipts: boolean;
  items: SupplierDocumentLine[];
}

/**
 * The goods receipt steps of a creation from receipts: `check` refuses receipts that are missing,
 * of another supplier or already transformed; `mark` marks them transformed and linked to the new
 * invoice. Both run inside the creation's transaction, through its `tx`.
 */
export interface GoodsReceiptInvoicing {
  check(receiptIds: number[], supplierId: number, tx: Executor): Promise<void>;
  mark(receiptIds: number[], invoiceId: number, tx: Executor): Promise<void>;
}

const SOURCE = "facture_fournisseur";
const NOT_FOUND = "Facture fournisseur introuvable.";
const FULLY_PAID = "Modification interdite : cette facture fournisseur est entièrement payée.";

/** Refused at creation for a chosen receipt of another supplier, and at every edit that would leave its receipts' supplier. */
export const RECEIPTS_OF_ANOTHER_SUPPLIER = "Tous les bons de réception doivent appartenir au fournisseur de la facture.";


/** Fully paid: something to pay, and paid within one millime of it. */
export function isSupplierInvoiceFullyPaid(paid: unknown, total: unknown): boolean {
  return toMillimes(total) > 0 && reaches(paid, total);
}

const checkInput = (input: SupplierDocumentInput) =>
  checkSupplierDocumentInput(input, "La référence facture fournisseur est obligatoire.", "Ajoutez au moins une ligne produit.");

/**
 * The invoice's stock entry: one "ENT" group of its product and consumable lines, linked to the
 * invoice. No stock line, no group. Runs in a savepoint of `db` when `db` is a transaction.
 */
export async function createSupplierInvoiceStockGroup(
  invoiceId: number,
  lines: readonly { product_id: number; quantity: unknown }[],
  date: string,
  notes?: string,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<void> {
  const stockLines = await stockLinesFromDocumentLines(lines, db, cdb);
  if (stockLines.length === 0) return;
  await withGroupTransaction(
    db,
    async (tx, undo) => {
      const warehouseId = (await isAdvancedStockMode(tx)) ? await getDefaultWarehouseId(tx) : null;
      const groupId = await createStockMovementGroup(
        {
          type: "IN",
          source: SOURCE,
          reference_id: invoiceId,
          notes: notes ?? null,
          created_at: movementTimestampFromDate(date),
          warehouse_id: warehouseId,
          lines: stockLines,
        },
        tx,
        cdb,
        undo,
      );
      await tx.execute("UPDATE stock_movement_groups SET supplier_invoice_id = ? WHERE id = ?", [invoiceId, groupId]);
    },
    callerUndo,
  );
}

/**
 * Removes every stock effect of the invoice in both files: its groups (their numbers given back
 * when last), then movements of its source and reference left without a group, each reversed by
 * its own type.
 */
export async function revertSupplierInvoiceStock(
  invoiceId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<void> {
  await withGroupTransaction(
    db,
    async (tx, undo) => {
      const byInvoice = "WHERE source = ? AND reference_id = ?";
      const groupSql = (table: string) => `SELECT DISTINCT group_id FROM ${table} ${byInvoice} AND group_id IS NOT NULL`;
      const groupIds = new Set<number>();
      for (const row of await tx.select<{ group_id: number }>(groupSql("stock_movements"), [SOURCE, invoiceId])) {
        groupIds.add(Number(row.group_id));
      }
      for (const row of await cdb.select<{ group_id: number }>(groupSql("consumable_stock_movements"), [SOURCE, invoiceId])) {
        groupIds.add(Number(row.group_id));
      }
      if (groupIds.size > 0) {
        const existing = await tx.select<{ id: number }>(
          "SELECT id FROM stock_movement_groups WHERE id IN (SELECT value FROM json_each(?))",
          [JSON.stringify([...groupIds])],
        );
        const found = new Set(existing.map((row) => Number(row.id)));
        // In the order found: the numbers are given back one after the other.
        for (const groupId of groupIds) if (found.has(groupId)) await deleteStockMovementGroup(groupId, tx, cdb, undo);
      }
      // What is left of the invoice's source and reference, outside any group, removed by the set.
      const strays = async (executor: Executor, table: string) =>
        removalOf((await executor.select<{ id: number }>(`SELECT id FROM ${table} ${byInvoice}`, [SOURCE, invoiceId])).map((row) => Number(row.id)));
      await changeLines(MAIN_LEDGER, await strays(tx, "stock_movements"), false, tx);
      await changeConsumableLines(await strays(cdb, "consumable_stock_movements"), false, cdb, undo);
    },
    callerUndo,
  );
}

/** A direct invoice enters all its lines; one made from receipts only what it bills beyond them. */
const linesToEnter = (lines: readonly SupplierDocumentLine[], receipts: InvoiceReceipts | null, tx: Executor) =>
  receipts ? quantitiesBeyondReceipts(lines, receipts, tx) : Promise.resolve(lines);

export async function createSupplierInvoice(
  input: SupplierInvoiceInput,
  receipts?: GoodsReceiptInvoicing,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<number> {
  checkInput(input);
  const receiptIds = [...new Set(input.goods_receipt_ids ?? [])];
  if (receiptIds.length > 0 && !receipts) throw new Error("Transformation des bons de réception indisponible.");
  return withGroupTransaction(db, async (tx, undo) => {
    if (receiptIds.length > 0) await receipts!.check(receiptIds, input.fournisseur_id, tx);
    const inserted = await tx.execute(
      `INSERT INTO supplier_invoices (${HEADER_COLUMN_LIST}, status) VALUES (${HEADER_PLACEHOLDERS}, 'recorded')`,
      headerValues(input),
    );
    const invoiceId = inserted.lastInsertId;
    if (!invoiceId) throw new Error("Échec insertion facture fournisseur.");
    await insertSupplierDocumentItems("supplier_invoice", invoiceId, input.lines, tx);
    if (receiptIds.length > 0) await receipts!.mark(receiptIds, invoiceId, tx);
    if (input.applyStockMovements) {
      const stockLines = await linesToEnter(input.lines, receiptIds.length > 0 ? { receiptIds } : null, tx);
      await createSupplierInvoiceStockGroup(invoiceId, stockLines, input.date, undefined, tx, cdb, undo);
    }
    return invoiceId;
  });
}

export async function getSupplierInvoiceForEdit(
  invoiceId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<SupplierInvoiceForEdit> {
  const [row] = await db.select<{
    document_number: string;
    fournisseur_id: number;
    date: string | null;
    notes: string | null;
    subtotal: unknown;
    tva_amount: unknown;
    total_amount: unknown;
    paid_amount: unknown;
  }>(
    "SELECT document_number, fournisseur_id, date, notes, subtotal, tva_amount, total_amount, COALESCE(paid_amount, 0) AS paid_amount " +
      "FROM supplier_invoices WHERE id = ?",
    [invoiceId],
  );
  if (!row) throw new Error(NOT_FOUND);
  if (isSupplierInvoiceFullyPaid(row.paid_amount, row.total_amount)) throw new Error(FULLY_PAID);
  const items = await loadSupplierDocumentItems("supplier_invoice", invoiceId, db, cdb);
  const movementSql = (table: string) =>
    `SELECT 1 AS found FROM ${table} WHERE type = 'IN' AND source = ? AND reference_id = ? LIMIT 1`;
  const hadStock =
    (await db.select(movementSql("stock_movements"), [SOURCE, invoiceId])).length > 0 ||
    (await cdb.select(movementSql("consumable_stock_movements"), [SOURCE, invoiceId])).length > 0;
  const fromReceipts =
    (await db.select("SELECT 1 AS found FROM goods_receipts WHERE supplier_invoice_id = ? LIMIT 1", [invoiceId])).length > 0;
  return {
    id: invoiceId,
    document_number: row.document_number,
    fournisseur_id: row.fournisseur_id,
    date: String(row.date ?? "").slice(0, 10),
    notes: row.notes,
    subtotal: numberOrZero(row.subtotal),
    tva_amount: numberOrZero(row.tva_amount),
    total_amount: numberOrZero(row.total_amount),
    had_stock_movements: hadStock,
    from_receipts: fromReceipts,
    items,
  };
}

export async function updateSupplierInvoice(
  invoiceId: number,
  input: SupplierInvoiceInput,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  checkInput(input);
  await withGroupTransaction(db, async (tx, undo) => {
    const [row] = await tx.select<{ paid_amount: unknown; total_amount: unknown; document_number: string }>(
      "SELECT COALESCE(paid_amount, 0) AS paid_amount, total_amount, document_number FROM supplier_invoices WHERE id = ?",
      [invoiceId],
    );
    if (!row) throw new Error(NOT_FOUND);
    if (isSupplierInvoiceFullyPaid(row.paid_amount, row.total_amount)) throw new Error(FULLY_PAID);
    const belowPaid = totalBelowPaidRefusal(`fournisseur ${row.document_number}`, input.total_amount, row.paid_amount);
    if (belowPaid) throw new Error(belowPaid);
    const [foreign] = await tx.select(
      "SELECT 1 AS found FROM goods_receipts WHERE supplier_invoice_id = ? AND fournisseur_id IS NOT ? LIMIT 1",
      [invoiceId, input.fournisseur_id],
    );
    if (foreign) throw new Error(RECEIPTS_OF_ANOTHER_SUPPLIER);
    await revertSupplierInvoiceStock(invoiceId, tx, cdb, undo);
    await tx.execute(
      `UPDATE supplier_invoices SET ${HEADER_ASSIGNMENTS} WHERE id = ?`,
      [...headerValues(input), invoiceId],
    );
    await tx.execute("DELETE FROM supplier_invoice_items WHERE supplier_invoice_id = ?", [invoiceId]);
    await insertSupplierDocumentItems("supplier_invoice", invoiceId, input.lines, tx);
    if (!input.applyStockMovements) return;
    const [linked] = await tx.select("SELECT 1 AS found FROM goods_receipts WHERE supplier_invoice_id = ? LIMIT 1", [invoiceId]);
    const stockLines = await linesToEnter(input.lines, linked ? { invoiceId } : null, tx);
    await createSupplierInvoiceStockGroup(invoiceId, stockLines, input.date, `Mise à jour ${row.document_number}`, tx, cdb, undo);
  });
}

export async function deleteSupplierInvoice(
  invoiceId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  await withGroupTransaction(db, async (tx, undo) => {
    const [row] = await tx.select<{ paid_amount: unknown }>(
      "SELECT COALESCE(paid_amount, 0) AS paid_amount FROM supplier_invoices WHERE id = ?",
      [invoiceId],
    );
    if (!row) throw new Error(NOT_FOUND);
    if (toMillimes(row.paid_amount) > 0) {
      throw new Error("Suppression interdite : un paiement a déjà été enregistré sur cette facture fournisseur.");
    }
    await revertSupplierInvoiceStock(invoiceId, tx, cdb, undo);
    await tx.execute(
      "UPDATE goods_receipts SET invoice_status = 'non_transforme', supplier_invoice_id = NULL WHERE supplier_invoice_id = ?",
      [invoiceId],
    );
    await tx.execute("UPDATE depenses SET supplier_invoice_id = NULL WHERE supplier_invoice_id = ?", [invoiceId]);
    await tx.execute("DELETE FROM supplier_invoice_items WHERE supplier_invoice_id = ?", [invoiceId]);
    await tx.execute("DELETE FROM supplier_invoices WHERE id = ?", [invoiceId]);
  });
}
