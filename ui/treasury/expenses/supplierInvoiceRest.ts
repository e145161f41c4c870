// What is left to pay on a supplier invoice: the one figure behind the supplier invoices page's
// "Reste", the payment dialog's rest and the caps on a payment and on raising one.
import { amountLeft, toMillimes } from "../../data/money";

export interface SupplierInvoiceAmounts {
  total_amount: unknown;
  paid_amount: unknown;
}

/** The "Reste" the page shows for a row or a sum: total less paid (below 0 when overpaid). */
export function supplierInvoiceBalance(invoice: SupplierInvoiceAmounts): number {
  return amountLeft(invoice.total_amount, invoice.paid_amount);
}

/** What is left to pay, not below 0. */
export function supplierInvoiceRest(invoice: SupplierInvoiceAmounts): number {
  const rest = supplierInvoiceBalance(invoice);
  return toMillimes(rest) > 0 ? rest : 0;
}
