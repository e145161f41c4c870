// The printable receipt of a client payment: the payment, its client, and the items of the order
// (or else the invoice) it pays.
import type { Executor } from "../data/database";
import { CLIENT_PARTY_COLUMNS, clientParty } from "./printParty";
import { storedNumber, storedTextOrNull as textOrNull, type PrintDocument, type ReceiptOrderItem } from "./printDocument";

type Row = Record<string, unknown>;

// "REG 00007": at least five digits, zeros on the left; a longer id is written whole.
export function receiptNumber(paymentId: number): string {
  return `REG ${String(paymentId).padStart(5, "0")}`;
}

async function loadItems(table: "sales_order_items" | "invoice_items", key: string, id: unknown, db: Executor) {
  const rows = await db.select<Row>(
    `SELECT it.quantity, it.unit_price, it.total, p.name AS line_name FROM ${table} it ` +
      `JOIN products p ON p.id = it.product_id WHERE it.${key} = ? ORDER BY it.id ASC`,
    [id],
  );
  return rows.map(
    (row): ReceiptOrderItem => ({
      product_name: String(row.line_name ?? ""),
      quantity: storedNumber(row.quantity),
      unit_price: storedNumber(row.unit_price),
      total: storedNumber(row.total),
    }),
  );
}

export async function loadReceiptDocument(id: number, db: Executor): Promise<PrintDocument> {
  const rows = await db.select<Row>(
    `SELECT r.*, ${CLIENT_PARTY_COLUMNS}, i.document_number AS linked_invoice_number, ` +
      "so.document_number AS linked_order_number FROM reglements r JOIN clients c ON c.id = r.client_id " +
      "LEFT JOIN invoices i ON i.id = r.invoice_id LEFT JOIN sales_orders so ON so.id = r.sales_order_id " +
      "WHERE r.id = ?",
    [id],
  );
  if (rows.length === 0) throw new Error("Règlement introuvable");
  const payment = rows[0];
  let orderItems: ReceiptOrderItem[] = [];
  if (payment.sales_order_id !== null && payment.sales_order_id !== undefined) {
    orderItems = await loadItems("sales_order_items", "sales_order_id", payment.sales_order_id, db);
  } else if (payment.invoice_id !== null && payment.invoice_id !== undefined) {
    orderItems = await loadItems("invoice_items", "invoice_id", payment.invoice_id, db);
  }
  return {
    title: "Reçu de paiement",
    document_number: receiptNumber(Number(payment.id)),
    date: String(payment.date ?? ""),
    client: clientParty(payment),
    lines: [],
    total_ht: 0,
    tva_amount: 0,
    total_ttc: 0,
    payment_info: {
      amount: storedNumber(payment.amount),
      payment_method: String(payment.payment_method ?? ""),
      invoice_number: textOrNull(payment.linked_invoice_number),
      order_number: textOrNull(payment.linked_order_number),
      type: String(payment.type ?? ""),
      notes: textOrNull(payment.notes),
      order_items: orderItems,
    },
  };
}
