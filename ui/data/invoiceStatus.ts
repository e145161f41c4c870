// The status rule of an invoice (customer or supplier) from its total and paid amount, and the
// refusal of a correction that would leave it paid beyond its total.
import { exceeds, formatAmount, roundMoney, toMillimes } from "./money";

export type InvoiceStatus = "unpaid" | "partially_paid" | "paid" | "cancelled";

// A stored "cancelled" stays; otherwise paid ≥ total is "paid", any positive paid amount
// "partially_paid", else "unpaid". Compared exactly in whole millimes, without the one-millime
// tolerance of the caps and locks.
export function computeInvoiceStatus(total: unknown, paid: unknown, currentStatus: string | null | undefined): InvoiceStatus {
  if (currentStatus === "cancelled") return "cancelled";
  const paidMillimes = toMillimes(paid);
  if (paidMillimes >= toMillimes(total)) return "paid";
  if (paidMillimes > 0) return "partially_paid";
  return "unpaid";
}

// The refusal of a correction (a line change, a rebuild from delivery notes) that would bring an
// invoice's total below what is already paid on it, by more than the tolerance; null when the new
// total still covers the paid amount. The same words for a customer's and a supplier's invoice.
export function totalBelowPaidRefusal(invoiceNumber: string, newTotal: unknown, paid: unknown): string | null {
  if (!exceeds(paid, newTotal)) return null;
  return `Modification refusée : la facture ${invoiceNumber} passerait à ${formatAmount(roundMoney(newTotal))}, en dessous des ${formatAmount(roundMoney(paid))} déjà payés.`;
}
