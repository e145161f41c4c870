// The rows of the supplier invoices page: each invoice with its status computed from its amounts,
// the page's filters and sums, and the reading of a typed payment amount.
import { readTypedAmount } from "../../data/typedNumber";
import { roundMoney } from "../../data/money";
import { computeInvoiceStatus } from "../../data/invoiceStatus";
import { listSupplierInvoicesForPayment, type SupplierInvoiceForPayment } from "../../treasury/expenses/supplierInvoicePayments";
import { supplierInvoiceBalance, supplierInvoiceRest } from "../../treasury/expenses/supplierInvoiceRest";

export type SupplierInvoiceDisplayStatus = "paid" | "partially_paid" | "unpaid";

export interface SupplierInvoiceListRow extends SupplierInvoiceForPayment {
  display_status: SupplierInvoiceDisplayStatus;
}

export const DISPLAY_STATUS_LABELS: Record<SupplierInvoiceDisplayStatus, string> = {
  paid: "Payée",
  partially_paid: "Partiellement payée",
  unpaid: "Impayée",
};

/** Every invoice, newest first, with `paid_amount` as a number and the status from the amounts alone. */
export async function listSupplierInvoiceRows(): Promise<SupplierInvoiceListRow[]> {
  return (await listSupplierInvoicesForPayment()).map((row) => {
    const paid = Number(row.paid_amount ?? 0) || 0;
    const status = row.status === "cancelled" ? "recorded" : row.status;
    return { ...row, paid_amount: paid, display_status: computeInvoiceStatus(row.total_amount, paid, status) as SupplierInvoiceDisplayStatus };
  });
}

export interface SupplierInvoiceFilters {
  search: string;
  status: SupplierInvoiceDisplayStatus | "";
  dateFrom: string;
  dateTo: string;
}

export function filterSupplierInvoiceRows(rows: SupplierInvoiceListRow[], filters: SupplierInvoiceFilters): SupplierInvoiceListRow[] {
  const needle = filters.search.toLowerCase();
  return rows.filter((row) => {
    const day = String(row.date ?? "").slice(0, 10);
    return (
      (needle === "" ||
        String(row.document_number ?? "").toLowerCase().includes(needle) ||
        String(row.fournisseur_name ?? "").toLowerCase().includes(needle)) &&
      (filters.status === "" || row.display_status === filters.status) &&
      (!filters.dateFrom || day >= filters.dateFrom) &&
      (!filters.dateTo || day <= filters.dateTo)
    );
  });
}

type InvoiceAmounts = Pick<SupplierInvoiceListRow, "total_amount" | "paid_amount">;

export function sumSupplierInvoiceRows(rows: SupplierInvoiceListRow[]) {
  const total = roundMoney(rows.reduce((sum, row) => sum + Number(row.total_amount), 0));
  const paid = roundMoney(rows.reduce((sum, row) => sum + row.paid_amount, 0));
  return { total, paid, rest: supplierInvoiceBalance({ total_amount: total, paid_amount: paid }) };
}

/** The amount field's first value: the rest as plain decimal text (12.5), empty when nothing is left. */
export function restAmountText(row: InvoiceAmounts): string {
  const rest = supplierInvoiceRest(row);
  return rest > 0 ? String(rest) : "";
}

/** The typed amount by the typed-number rule, when it is above 0 ("12,5" and "1 000,5" are read;
 * "12abc" is refused), else null. */
export function readPaymentAmount(text: string): number | null {
  const amount = readTypedAmount(text, { negative: true });
  return amount !== null && amount > 0 ? amount : null;
}
