// The status rule of an invoice (customer or supplier) from its total and paid amount.
import { toMillimes } from "./money";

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
