// The two conditions every query about customer payments uses.

// Whether a payment counts for its invoice, its credit note, the advance balance and the reports:
// it does unless its cheque or bill of exchange went unpaid. The column is unqualified, so the
// text can be pasted into any WHERE clause on reglements.
export const countsForInvoiceSql = "COALESCE(counts_for_invoice, 1) = 1";

// The same condition on the reglements row of alias `alias`, for queries that join other tables.
export function countsForInvoiceOf(alias: string): string {
  return `COALESCE(${alias}.counts_for_invoice, 1) = 1`;
}

// Whether a payment (alias r) is money actually received: neither the application of a credit
// note or an advance, nor a payment whose instrument is unpaid or lost.
export const effectivePaymentSql =
  "(r.payment_method NOT IN ('avoir', 'avance') AND NOT EXISTS (" +
  "SELECT 1 FROM portefeuille_items eff_p WHERE eff_p.reglement_id = r.id AND eff_p.status IN ('impaye', 'perte')))";
