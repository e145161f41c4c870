// Which delivery notes an invoice bills. An invoice made from delivery notes bills the notes linked
// to it (and the one it names), even when it records their sales order; an invoice made from a sales
// order bills the ordered quantities, so every note of that order counts as billed by it. SQL
// conditions on the aliases the caller gives; the aliases are fixed text of the callers.

// The invoice bills its whole sales order.
export function billsWholeOrderSql(invoice: string): string {
  return `(${invoice}.sales_order_id IS NOT NULL AND COALESCE(${invoice}.from_delivery_notes, 0) = 0)`;
}

// The invoice bills the delivery note.
export function invoiceBillsNoteSql(invoice: string, note: string): string {
  return `(${note}.invoice_id = ${invoice}.id OR ${note}.id = ${invoice}.delivery_note_id
    OR (${billsWholeOrderSql(invoice)} AND ${note}.sales_order_id = ${invoice}.sales_order_id))`;
}

// No invoice bills the delivery note: it has no link, no invoice names it, and no invoice bills its
// whole sales order.
export function noteNotInvoicedSql(note: string): string {
  return `(${note}.invoice_id IS NULL
    AND NOT EXISTS (SELECT 1 FROM invoices nb WHERE nb.delivery_note_id = ${note}.id)
    AND NOT EXISTS (SELECT 1 FROM invoices nb WHERE nb.sales_order_id = ${note}.sales_order_id AND ${billsWholeOrderSql("nb")}))`;
}
