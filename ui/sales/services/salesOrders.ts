// Sales orders (BC-NNNNN): rewriting and deleting them, what their delivery notes delivered, and the
// delivery status that follows.
import type { Executor } from "../../data/database";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { getDatabase } from "../../data/handles";
import { toMillimes } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { documentNumberMatches } from "../../data/documentNumbers";
import {
  HEADER_CLIENT_COLUMNS,
  insertPricedLines,
  pricedLineOf,
  selectLinesByArticle,
  selectLinesWithNames,
  type ArticleLineSum,
  type PricedLineInput,
} from "./documentLines";
import { orderTotalAmount } from "./quotations";
import { createWithNumber, type GuardedOutcome } from "./salesNumbers";

export type SalesOrderStatus = "pending" | "confirmed" | "delivered" | "cancelled";

export interface SalesOrderUpdate {
  client_id: number;
  date: string;
  delivery_date?: string | null;
  notes?: string | null;
  items: PricedLineInput[];
}

export interface SalesOrderInput {
  client_id: number;
  // The quotation the order was copied from, or null.
  quotation_id?: number | null;
  date: string;
  delivery_date?: string | null;
  notes?: string | null;
  items: PricedLineInput[];
}

// A row of the orders list: the order, its client's name, the advances paid on it, whether a
// delivery note or an invoice refers to it, and the status shown.
export interface SalesOrderListRow extends Record<string, unknown> {
  id: number;
  document_number: string;
  client_id: number;
  client_name: string | null;
  date: string;
  status: string;
  total_amount: number;
  avance_total: number;
  bl_exists: boolean;
  facture_exists: boolean;
  display_status: string;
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

// The status an order shows: cancelled stays cancelled; otherwise delivered as soon as a delivery
// note or an invoice refers to it; otherwise the stored status.
export function salesOrderDisplayStatus(status: string, blExists: boolean, factureExists: boolean): string {
  if (status === "cancelled") return "cancelled";
  return blExists || factureExists ? "delivered" : status;
}

// The same rule in SQL, over the stored status and the two conditions.
export function salesOrderDisplayStatusSql(status: string, blExists: string, factureExists: string): string {
  return `(CASE WHEN ${status} = 'cancelled' THEN 'cancelled' WHEN (${blExists}) OR (${factureExists}) THEN 'delivered' ELSE COALESCE(${status}, '') END)`;
}

// Draws the "BC" number and writes the header, 'pending', and its lines in one transaction. The
// total is the editor's TTC, computed from the checked lines by the totals rule. An order copied
// from a quotation that has meanwhile got an order is refused and consumes no number.
export async function createSalesOrder(input: SalesOrderInput, executor: Executor = getDatabase()): Promise<number> {
  if (!input.items || input.items.length === 0) throw new Error("Ajoutez au moins un article.");
  const lines = input.items.map((item) => pricedLineOf(item, 19));
  const quotationId = input.quotation_id ?? null;
  return createWithNumber("BC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    if (quotationId !== null) {
      const [linked] = await tx.select<{ document_number: string | null }>(
        "SELECT q.document_number FROM sales_orders o JOIN quotations q ON q.id = o.quotation_id WHERE o.quotation_id = ? LIMIT 1",
        [quotationId],
      );
      if (linked) return { refusal: `Le devis ${linked.document_number ?? ""} a déjà un bon de commande associé.` };
    }
    const inserted = await tx.execute(
      "INSERT INTO sales_orders (document_number, client_id, quotation_id, date, delivery_date, status, total_amount, notes) " +
        "VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)",
      [number, input.client_id, quotationId, input.date, input.delivery_date || null, orderTotalAmount(lines), input.notes ?? ""],
    );
    await insertPricedLines("sales_order_items", inserted.lastInsertId, lines, tx);
    return { made: inserted.lastInsertId };
  });
}

async function movePendingOrder(id: number, status: "confirmed" | "cancelled", refusal: string, executor: Executor): Promise<void> {
  const updated = await executor.execute("UPDATE sales_orders SET status = ? WHERE id = ? AND status = 'pending'", [status, id]);
  if (updated.rowsAffected !== 1) throw new Error(refusal);
}

// Only a pending order is confirmed.
export function confirmSalesOrder(id: number, executor: Executor = getDatabase()): Promise<void> {
  return movePendingOrder(id, "confirmed", "Seul un bon de commande en attente peut être confirmé.", executor);
}

// Only a pending order is cancelled.
export function cancelSalesOrder(id: number, executor: Executor = getDatabase()): Promise<void> {
  return movePendingOrder(id, "cancelled", "Seul un bon de commande en attente peut être annulé.", executor);
}

export interface SalesOrderMatch {
  id: number;
  document_number: string;
  client_id: number;
  client_name: string | null;
  status: string;
}

// The first order by id whose number the typed text designates (documentNumberMatches), whatever
// its status. The numbers are matched here; only the found order is read with its client.
export async function findSalesOrderByNumber(typed: string, executor: Executor = getDatabase()): Promise<SalesOrderMatch | null> {
  const query = (typed ?? "").trim();
  if (!query) return null;
  const numbers = await executor.select<{ id: number; document_number: string }>(
    "SELECT id, document_number FROM sales_orders WHERE document_number IS NOT NULL ORDER BY id ASC",
  );
  const found = numbers.find((row) => documentNumberMatches(row.document_number, query));
  if (!found) return null;
  const [order] = await executor.select<SalesOrderMatch>(
    `SELECT o.id, o.document_number, o.client_id, ${clientDisplayNameSql} AS client_name, o.status ` +
      "FROM sales_orders o LEFT JOIN clients c ON c.id = o.client_id WHERE o.id = ?",
    [found.id],
  );
  return order ?? null;
}

// The order's lines, one per article (quantities summed, prices averaged), by article name.
export function listSalesOrderLinesByArticle(orderId: number, executor: Executor = getDatabase()): Promise<ArticleLineSum[]> {
  return selectLinesByArticle("sales_order_items", orderId, executor);
}
