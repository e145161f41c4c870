// The status rule of an invoice (customer or supplier) from its total and paid amount.

export type InvoiceStatus = "unpaid" | "partially_paid" | "paid" | "cancelled";

// A stored "cancelled" stays; otherwise paid ≥ total is "paid", any positive paid amount
// "partially_paid", else "unpaid". Compared exactly, without the 0.001 tolerance of the caps.
export function computeInvoiceStatus(total: number, paid: number, currentStatus: string | null | undefined): InvoiceStatus {
  if (currentStatus === "cancelled") return "cancelled";
  if (paid >= total) return "paid";
  if (paid > 0) return "partially_paid";
  return "unpaid";
}
