// Sales orders (BC-NNNNN): rewriting and deleting them, what their delivery notes delivered, and the
// delivery status that follows.
import type { Executor } from "../../data/database";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { getDatabase } from "../../data/handles";
import { toMillimes } from "../../data/money";
import { HEADER_CLIENT_COLUMNS, insertPricedLines, pricedLineOf, selectLinesWithNames, type PricedLineInput } from "./documentLines";
import { orderTotalAmount } from "./quotations";

export type SalesOrderStatus = "pending" | "confirmed" | "delivered" | "cancelled";

export interface SalesOrderUpdate {
  client_id: number;
  date: string;
  delivery_date?: string | null;
  notes?: string | null;
  items: PricedLineInput[];
}

export interface SalesOrderForEdit {
  header: Record<string, unknown>;
  items: Record<string, unknown>[];
  linesLocked: boolean;
}

async function hasFinalizedDeliveryNote(orderId: number, executor: Executor): Promise<boolean> {
  const rows = await executor.select(
    "SELECT 1 FROM delivery_notes WHERE sales_order_id = ? AND status = 'finalized' LIMIT 1",
    [orderId],
  );
  return rows.length > 0;
}

export async function loadSalesOrderForEdit(id: number, executor: Executor = getDatabase()): Promise<SalesOrderForEdit | null> {
  const [header] = await executor.select<Record<string, unknown>>(
    `SELECT o.*, ${HEADER_CLIENT_COLUMNS} FROM sales_orders o LEFT JOIN clients c ON c.id = o.client_id WHERE o.id = ?`,
    [id],
  );
  if (!header) return null;
  return {
    header,
    items: await selectLinesWithNames("sales_order_items", id, executor),
    linesLocked: await hasFinalizedDeliveryNote(id, executor),
  };
}

// Once a delivery note of the order is finalized only the header changes; the given lines are
// ignored without an error.
export async function updateSalesOrder(id: number, update: SalesOrderUpdate, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{ status: string }>("SELECT status FROM sales_orders WHERE id = ?", [id]);
    if (!row) throw new Error("Bon de commande introuvable.");
    if (row.status === "cancelled") throw new Error("Modification interdite : ce bon de commande est annulé.");
    const header = [update.client_id, update.date, update.delivery_date || null, update.notes || ""];
    if (await hasFinalizedDeliveryNote(id, tx)) {
      await tx.execute("UPDATE sales_orders SET client_id = ?, date = ?, delivery_date = ?, notes = ? WHERE id = ?", [...header, id]);
      return;
    }
    if (!update.items || update.items.length === 0) throw new Error("Ajoutez au moins un article.");
    const lines = update.items.map((item) => pricedLineOf(item, 19));
    await tx.execute(
      "UPDATE sales_orders SET client_id = ?, date = ?, delivery_date = ?, notes = ?, total_amount = ? WHERE id = ?",
      [...header, orderTotalAmount(lines), id],
    );
    await tx.execute("DELETE FROM sales_order_items WHERE sales_order_id = ?", [id]);
    await insertPricedLines("sales_order_items", id, lines, tx);
  });
}

export async function deleteSalesOrder(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [order] = await tx.select<{ status: string; document_number: string }>(
      "SELECT status, document_number FROM sales_orders WHERE id = ?",
      [id],
    );
    if (!order) throw new Error("Bon de commande introuvable.");
    if (order.status === "delivered") throw new Error("Suppression interdite : ce bon de commande est confirmé / livré.");
    if ((await tx.select("SELECT 1 FROM delivery_notes WHERE sales_order_id = ? LIMIT 1", [id])).length > 0) {
      throw new Error("Suppression interdite : un bon de livraison existe pour ce bon de commande.");
    }
    if ((await tx.select("SELECT 1 FROM invoices WHERE sales_order_id = ? LIMIT 1", [id])).length > 0) {
      throw new Error("Suppression interdite : une facture client existe pour ce bon de commande.");
    }
    // Advances that no longer count still block: their money was received for this order.
    const [advances] = await tx.select<{ total: number }>(
      "SELECT COALESCE(SUM(amount), 0) AS total FROM reglements WHERE type = 'avance' AND sales_order_id = ?",
      [id],
    );
    if (toMillimes(advances?.total) > 0) {
      throw new Error("Suppression interdite : une avance a été enregistrée sur ce bon de commande.");
    }
    await tx.execute("DELETE FROM sales_order_items WHERE sales_order_id = ?", [id]);
    await tx.execute("DELETE FROM sales_orders WHERE id = ?", [id]);
    await releaseSalesDocumentNumber("BC", order.document_number, tx);
  });
}

// Product id → quantity delivered by the order's finalized delivery notes.
export async function getDeliveredQuantitiesForOrder(orderId: number, executor: Executor = getDatabase()): Promise<Map<number, number>> {
  const rows = await executor.select<{ product_id: number; quantity: number }>(
    "SELECT dni.product_id, SUM(dni.quantity) AS quantity FROM delivery_note_items dni " +
      "JOIN delivery_notes dn ON dn.id = dni.delivery_note_id " +
      "WHERE dn.sales_order_id = ? AND dn.status = 'finalized' GROUP BY dni.product_id",
    [orderId],
  );
  return new Map(rows.map((row) => [Number(row.product_id), Number(row.quantity)]));
}

// Product id → quantity ordered (the order's lines summed per article, services included).
export async function getOrderedQuantities(orderId: number, executor: Executor = getDatabase()): Promise<Map<number, number>> {
  const rows = await executor.select<{ product_id: number; quantity: number }>(
    "SELECT product_id, SUM(quantity) AS quantity FROM sales_order_items WHERE sales_order_id = ? GROUP BY product_id",
    [orderId],
  );
  return new Map(rows.map((row) => [Number(row.product_id), Number(row.quantity)]));
}

// Moves an order forward after a delivery: "delivered" when every ordered article is delivered,
// else "confirmed" once anything is. Never moves it back, never touches a cancelled order.
export async function refreshSalesOrderDeliveryStatus(orderId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [order] = await tx.select<{ status: string }>("SELECT status FROM sales_orders WHERE id = ?", [orderId]);
    if (!order || order.status === "cancelled") return;
    const ordered = await getOrderedQuantities(orderId, tx);
    if (ordered.size === 0) return;
    const delivered = await getDeliveredQuantitiesForOrder(orderId, tx);
    const complete = [...ordered].every(([productId, quantity]) => (delivered.get(productId) ?? 0) >= quantity);
    if (complete) {
      await tx.execute("UPDATE sales_orders SET status = 'delivered' WHERE id = ? AND status != 'cancelled'", [orderId]);
      return;
    }
    if ([...delivered.values()].some((quantity) => quantity > 0)) {
      await tx.execute(
        "UPDATE sales_orders SET status = 'confirmed' WHERE id = ? AND status NOT IN ('cancelled', 'delivered')",
        [orderId],
      );
    }
  });
}
