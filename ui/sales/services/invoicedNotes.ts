// Which delivery notes an invoice bills: the one rule that invoice creation, the delivery notes
// page, the invoice editor's offer, the rebuild after a note is saved, the invoice details and the
// reports all read; and from it, what left the stock for an invoice. An invoice made from delivery
// notes bills the notes linked to it (and the one it names), even when it records their sales
// order; an invoice made from a sales order bills the ordered quantities, so every note of that
// order counts as billed by it, and its lines stay the order's whatever its notes become. SQL
// conditions on the aliases the caller gives; the aliases are fixed text of the callers.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";

// The invoice bills its whole sales order.
export function billsWholeOrderSql(invoice: string): string {
  return `(${invoice}.sales_order_id IS NOT NULL AND COALESCE(${invoice}.from_delivery_notes, 0) = 0)`;
}

// The invoice bills the delivery note.
export function invoiceBillsNoteSql(invoice: string, note: string): string {
  return `(${note}.invoice_id = ${invoice}.id OR ${note}.id = ${invoice}.delivery_note_id
    OR (${billsWholeOrderSql(invoice)} AND ${note}.sales_order_id = ${invoice}.sales_order_id))`;
}

// The invoice that bills the note of alias `note`, or NULL: its own link first, else the invoice
// naming it, else the invoice of its whole sales order (the lowest id of each). Looked up for that
// note alone, through the invoices' indexes on the note and on the order, so a list of some notes
// reads nothing of the other notes' invoices.
export function billingInvoiceSql(note: string): string {
  return `COALESCE(${note}.invoice_id,
    (SELECT MIN(named.id) FROM invoices named WHERE named.delivery_note_id = ${note}.id),
    (SELECT MIN(whole.id) FROM invoices whole WHERE whole.sales_order_id = ${note}.sales_order_id AND ${billsWholeOrderSql("whole")}))`;
}

// No invoice bills the delivery note: it has no link, no invoice names it, and no invoice bills its
// whole sales order.
export function noteNotInvoicedSql(note: string): string {
  return `(${billingInvoiceSql(note)} IS NULL)`;
}

// Every delivery note that an invoice bills, with that invoice (columns note_id, invoice_id). A
// condition on note_id outside reaches the notes inside, so a lookup of one note reads that note.
export const NOTE_BILLING_SQL = `SELECT bn.id AS note_id, ${billingInvoiceSql("bn")} AS invoice_id
  FROM delivery_notes bn WHERE ${billingInvoiceSql("bn")} IS NOT NULL`;

// The invoice that bills the note, or null when none does (an unknown note included).
export async function findInvoiceBillingNote(noteId: number, executor: Executor = getDatabase()): Promise<number | null> {
  const [row] = await executor.select<{ invoice_id: number }>(`SELECT invoice_id FROM (${NOTE_BILLING_SQL}) WHERE note_id = ?`, [noteId]);
  return row ? Number(row.invoice_id) : null;
}

// Whether the invoice bills its whole sales order (false for an unknown invoice).
export async function invoiceBillsWholeOrder(invoiceId: number, executor: Executor): Promise<boolean> {
  const [row] = await executor.select<{ whole: number }>(`SELECT ${billsWholeOrderSql("f")} AS whole FROM invoices f WHERE f.id = ?`, [invoiceId]);
  return Number(row?.whole) === 1;
}

// The ids of the notes the invoice bills, in ascending id.
export async function notesBilledBy(invoiceId: number, executor: Executor): Promise<number[]> {
  const notes = await executor.select<{ id: number }>(
    `SELECT dn.id FROM delivery_notes dn JOIN invoices f ON f.id = ? WHERE ${invoiceBillsNoteSql("f", "dn")} ORDER BY dn.id ASC`,
    [invoiceId],
  );
  return notes.map((note) => Number(note.id));
}

// What left the stock for the invoice, product id → quantity: the net exits booked by the delivery
// notes it bills (their exits less their reversals), read from the stock ledger, so a note that
// never booked its stock, a service and an invoice without notes (a manual one) count for nothing.
// A whole-order invoice counts every note of its order. What its credit notes take back into stock
// is bounded by this figure.
export async function stockLeftForInvoice(invoiceId: number, executor: Executor = getDatabase()): Promise<Map<number, number>> {
  const rows = await executor.select<{ product_id: number; quantity: number }>(
    `SELECT sm.product_id, SUM(CASE WHEN sm.type = 'OUT' THEN sm.quantity ELSE -sm.quantity END) AS quantity
     FROM stock_movements sm JOIN delivery_notes dn ON dn.id = sm.reference_id JOIN invoices f ON f.id = ?
     WHERE sm.source = 'bl' AND ${invoiceBillsNoteSql("f", "dn")}
     GROUP BY sm.product_id`,
    [invoiceId],
  );
  return new Map(rows.map((row) => [Number(row.product_id), Number(row.quantity) || 0]));
}
