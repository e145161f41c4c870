// The rows of the supplier invoices page: each invoice with its status computed from its amounts,
// the page's filters and sums, and the reading of a typed payment amount.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { invoiceStatusSql } from "../../data/invoiceStatus";
import { allOf, containsText, dayWithin, listSource, textEquals, type ListSource } from "../../data/listQuery";
import { millimesSql } from "../../data/money";
import { readTypedAmount } from "../../data/typedNumber";
import type { SupplierInvoiceForPayment } from "../../treasury/expenses/supplierInvoicePayments";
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

export interface SupplierInvoiceFilters {
  search: string;
  status: SupplierInvoiceDisplayStatus | "";
  dateFrom: string;
  dateTo: string;
}

export interface SupplierInvoiceListFigures {
  total: number;
  paid: number;
  rest: number;
}

// The status from the amounts alone: a stored cancellation counts as any other invoice.
const LISTED_SUPPLIER_INVOICES = `SELECT si.id, si.document_number, si.fournisseur_id, f.societe AS fournisseur_name, si.date, si.subtotal,
    si.tva_amount, si.total_amount, COALESCE(si.paid_amount, 0) AS paid_amount, si.status, si.created_at,
    ${invoiceStatusSql("si.total_amount", millimesSql("COALESCE(si.paid_amount, 0)"), "''")} AS display_status,
    ${millimesSql("COALESCE(si.total_amount, 0)")} AS total_millimes, ${millimesSql("COALESCE(si.paid_amount, 0)")} AS paid_millimes
  FROM supplier_invoices si JOIN fournisseurs f ON f.id = si.fournisseur_id`;

/** The supplier invoices list, newest first, under the page's filters (the search as typed), with the
 *  footer's sums: total, paid and the rest between them. */
export function supplierInvoiceListSource(
  filters: SupplierInvoiceFilters,
  executor: Executor = getDatabase(),
): ListSource<SupplierInvoiceListRow, SupplierInvoiceListFigures> {
  return listSource<SupplierInvoiceListRow, SupplierInvoiceListFigures>(
    {
      select: LISTED_SUPPLIER_INVOICES,
      where: allOf(
        containsText(["document_number", "fournisseur_name"], filters.search),
        filters.status === "" ? null : textEquals("display_status", filters.status),
        dayWithin("date", filters.dateFrom, filters.dateTo),
      ),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(fournisseur_name)", "ABS(total_amount)", "ABS(paid_amount)"],
      figures: {
        columns: "SUM(total_millimes) AS total, SUM(paid_millimes) AS paid",
        read: (row) => {
          const total = (Number(row.total) || 0) / 1000;
          const paid = (Number(row.paid) || 0) / 1000;
          return { total, paid, rest: supplierInvoiceBalance({ total_amount: total, paid_amount: paid }) };
        },
      },
      row: ({ total_millimes: _total, paid_millimes: _paid, ...row }) =>
        ({ ...row, paid_amount: Number(row.paid_amount ?? 0) || 0 }) as SupplierInvoiceListRow,
    },
    executor,
  );
}

type InvoiceAmounts = Pick<SupplierInvoiceListRow, "total_amount" | "paid_amount">;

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
