// The conditions every query about customer payments uses: what counts for an invoice (and a credit
// note, an advance, a client's account), what is paid on an invoice, and what is money actually
// received.

// Whether a payment counts for its invoice, its credit note, the advance balance and the reports:
// it does unless its cheque or bill of exchange went unpaid. The column is unqualified, so the
// text can be pasted into any WHERE clause on reglements.
export const countsForInvoiceSql = "COALESCE(counts_for_invoice, 1) = 1";

// The same condition on the reglements row of alias `alias`, for queries that join other tables.
export function countsForInvoiceOf(alias: string): string {
  return `COALESCE(${alias}.counts_for_invoice, 1) = 1`;
}

// Whether a payment is part of what is paid on its invoice: it counts, and it is not an advance
// itself (an advance's applications to the invoice are). Every paid total and rest due of a
// customer invoice sums under it; `alias` names the reglements row, unqualified columns without.
export function paidOnInvoiceOf(alias?: string): string {
  const counts = alias ? countsForInvoiceOf(alias) : countsForInvoiceSql;
  return `(${counts} AND ${alias ? `${alias}.type` : "type"} != 'avance')`;
}

// Whether a payment (alias r) is money actually received, the one rule of every sum of takings
// (the dashboard, the payments page's total): neither the application of a credit note or an
// advance, nor a payment whose instrument went unpaid, whether it is still unpaid, lost, or settled
// ("apure"): a settled instrument's money came in once, by the settlement payment, which counts.
// The instruments are read once per statement (a list, not a lookup per payment).
export const effectivePaymentSql =
  "(r.payment_method NOT IN ('avoir', 'avance') AND r.id NOT IN (SELECT eff_p.reglement_id FROM portefeuille_items eff_p " +
  "WHERE eff_p.reglement_id IS NOT NULL AND eff_p.status IN ('impaye', 'apure', 'perte')))";
