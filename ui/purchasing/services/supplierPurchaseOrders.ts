// Supplier purchase orders: what was ordered from one supplier, with a status set by hand. An order
// writes only its own two tables (no stock, no treasury, no other document). Creation, update and
// deletion each run in one transaction, so a failing line leaves the order as it was.
import type { Executor } from "../../data/database";
import { getDatabase, getConsumablesDatabase } from "../../data/handles";
import type { SupplierDocumentInput } from "./supplierDocumentLines";
import type { ListSource } from "../../data/listQuery";
import {
  checkSupplierDocumentInput,
  HEADER_ASSIGNMENTS,
  HEADER_COLUMN_LIST,
  HEADER_PLACEHOLDERS,
  headerValues,
  supplierDocumentListSource,
  type SupplierDocumentFilters,
  type SupplierDocumentForEdit,
  type SupplierDocumentListRow,
} from "./supplierDocumentHeader";
import { insertSupplierDocumentItems, loadSupplierDocumentItems } from "./supplierDocumentStore";

export type SupplierPurchaseOrderStatus = "validated" | "draft" | "cancelled";

/** In the order of the status filter and the status menu. */
export const SUPPLIER_PURCHASE_ORDER_STATUSES: readonly SupplierPurchaseOrderStatus[] = ["validated", "draft", "cancelled"];

export const SUPPLIER_PURCHASE_ORDER_STATUS_LABELS: Record<SupplierPurchaseOrderStatus, string> = {
  validated: "Validé",
  draft: "Brouillon",
  cancelled: "Annulé",
};

export const SUPPLIER_PURCHASE_ORDER_STATUS_BADGES = {
  validated: "default",
  draft: "secondary",
  cancelled: "destructive",
} as const satisfies Record<SupplierPurchaseOrderStatus, string>;

/** A stored "draft" or "cancelled" reads as itself; anything else, empty and null included, as "validated". */
export function readSupplierPurchaseOrderStatus(stored: unknown): SupplierPurchaseOrderStatus {
  return stored === "draft" || stored === "cancelled" ? stored : "validated";
}

export type SupplierPurchaseOrderInput = SupplierDocumentInput;

export interface SupplierPurchaseOrderRow extends SupplierDocumentListRow {
  status: SupplierPurchaseOrderStatus;
}

export type SupplierPurchaseOrderForEdit = SupplierDocumentForEdit;

const NOT_FOUND = "Bon de commande fournisseur introuvable.";
const REFERENCE_MISSING = "La référence du bon de commande fournisseur est obligatoire.";

// The same reading in SQL, of the stored status `column`.
const orderStatusSql = (column: string) => `(CASE WHEN ${column} IN ('draft', 'cancelled') THEN ${column} ELSE 'validated' END)`;

const LISTED_ORDERS =
  "SELECT o.id, o.document_number, o.fournisseur_id, f.societe AS fournisseur_name, o.date, o.subtotal, o.tva_amount, " +
  `o.total_amount, ${orderStatusSql("o.status")} AS status, o.created_at FROM supplier_purchase_orders o LEFT JOIN fournisseurs f ON f.id = o.fournisseur_id`;

/** The orders list: each order with its supplier's name, newest first, under the page's filters. */
export function listSupplierPurchaseOrders(
  filters: SupplierDocumentFilters<SupplierPurchaseOrderStatus>,
  db: Executor = getDatabase(),
): ListSource<SupplierPurchaseOrderRow> {
  return supplierDocumentListSource<SupplierPurchaseOrderStatus, SupplierPurchaseOrderRow>(LISTED_ORDERS, "status", filters, db);
}

export async function createSupplierPurchaseOrder(input: SupplierPurchaseOrderInput, db: Executor = getDatabase()): Promise<number> {
  checkSupplierDocumentInput(input, REFERENCE_MISSING);
  return db.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO supplier_purchase_orders (${HEADER_COLUMN_LIST}, status) VALUES (${HEADER_PLACEHOLDERS}, 'draft')`,
      headerValues(input),
    );
    const orderId = inserted.lastInsertId;
    if (!orderId) throw new Error("Échec insertion bon de commande fournisseur.");
    await insertSupplierDocumentItems("supplier_purchase_order", orderId, input.lines, tx);
    return orderId;
  });
}

/** Rewrites the header and replaces the lines; the status and the creation time stay. */
export async function updateSupplierPurchaseOrder(
  orderId: number,
  input: SupplierPurchaseOrderInput,
  db: Executor = getDatabase(),
): Promise<void> {
  checkSupplierDocumentInput(input, REFERENCE_MISSING);
  await db.transaction(async (tx) => {
    const [found] = await tx.select("SELECT id FROM supplier_purchase_orders WHERE id = ?", [orderId]);
    if (!found) throw new Error(NOT_FOUND);
    await tx.execute(
      `UPDATE supplier_purchase_orders SET ${HEADER_ASSIGNMENTS} WHERE id = ?`,
      [...headerValues(input), orderId],
    );
    await tx.execute("DELETE FROM supplier_purchase_order_items WHERE supplier_purchase_order_id = ?", [orderId]);
    await insertSupplierDocumentItems("supplier_purchase_order", orderId, input.lines, tx);
  });
}

/** Writes the status as given; every transition is allowed. */
export async function setSupplierPurchaseOrderStatus(
  orderId: number,
  status: SupplierPurchaseOrderStatus,
  db: Executor = getDatabase(),
): Promise<void> {
  await db.execute("UPDATE supplier_purchase_orders SET status = ? WHERE id = ?", [status, orderId]);
}

/** Deletes the lines, then the order, whatever its status. */
export async function deleteSupplierPurchaseOrder(orderId: number, db: Executor = getDatabase()): Promise<void> {
  await db.transaction(async (tx) => {
    await tx.execute("DELETE FROM supplier_purchase_order_items WHERE supplier_purchase_order_id = ?", [orderId]);
    await tx.execute("DELETE FROM supplier_purchase_orders WHERE id = ?", [orderId]);
  });
}

export async function getSupplierPurchaseOrderForEdit(
  orderId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<SupplierPurchaseOrderForEdit> {
  const [row] = await db.select<{ document_number: string; fournisseur_id: number; date: string | null; notes: string | null }>(
    "SELECT document_number, fournisseur_id, date, notes FROM supplier_purchase_orders WHERE id = ?",
    [orderId],
  );
  if (!row) throw new Error(NOT_FOUND);
  return {
    id: orderId,
    document_number: row.document_number,
    fournisseur_id: row.fournisseur_id,
    date: String(row.date ?? "").slice(0, 10),
    notes: row.notes,
    items: await loadSupplierDocumentItems("supplier_purchase_order", orderId, db, cdb),
  };
}
