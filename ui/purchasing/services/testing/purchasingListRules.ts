// The purchasing lists as their pages once worked them out in memory, over every row read whole:
// the rule the lists' SQL must keep, row for row and sum for sum.
import { computeInvoiceStatus } from "../../../data/invoiceStatus";
import { getDatabase } from "../../../data/handles";
import { roundMoney } from "../../../data/money";
import { supplierInvoiceBalance } from "../../../treasury/expenses/supplierInvoiceRest";
import { readGoodsReceiptInvoiceStatus, type GoodsReceiptRow } from "../goodsReceipts";
import { withNumericAmounts, type SupplierDocumentFilters } from "../supplierDocumentHeader";
import type { SupplierInvoiceForPayment } from "../../../treasury/expenses/supplierInvoicePayments";
import type { SupplierInvoiceDisplayStatus, SupplierInvoiceFilters, SupplierInvoiceListRow } from "../supplierInvoiceList";
import { readSupplierPurchaseOrderStatus, type SupplierPurchaseOrderRow } from "../supplierPurchaseOrders";

/** Every supplier invoice, newest first, with `paid_amount` as a number and the status from the amounts alone. */
export async function wholeSupplierInvoiceList(): Promise<SupplierInvoiceListRow[]> {
  const rows = await getDatabase().select<SupplierInvoiceForPayment>(
    `SELECT si.id, si.document_number, si.fournisseur_id, f.societe AS fournisseur_name, si.date, si.subtotal,
            si.tva_amount, si.total_amount, COALESCE(si.paid_amount, 0) AS paid_amount, si.status, si.created_at
     FROM supplier_invoices si JOIN fournisseurs f ON f.id = si.fournisseur_id
     ORDER BY si.created_at DESC, si.id DESC`,
  );
  return rows.map((row) => {
    const paid = Number(row.paid_amount ?? 0) || 0;
    const status = row.status === "cancelled" ? "recorded" : row.status;
    return { ...row, paid_amount: paid, display_status: computeInvoiceStatus(row.total_amount, paid, status) as SupplierInvoiceDisplayStatus };
  });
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

export function sumSupplierInvoiceRows(rows: SupplierInvoiceListRow[]) {
  const total = roundMoney(rows.reduce((sum, row) => sum + Number(row.total_amount), 0));
  const paid = roundMoney(rows.reduce((sum, row) => sum + row.paid_amount, 0));
  return { total, paid, rest: supplierInvoiceBalance({ total_amount: total, paid_amount: paid }) };
}

/** The order and receipt pages' filter: the trimmed search in the reference or the supplier name (any case), the status, the days. */
export function filterSupplierDocumentRows<S extends string, R extends { document_number: string; fournisseur_name: string | null; date: string | null }>(
  rows: readonly R[],
  filters: SupplierDocumentFilters<S>,
  statusOf: (row: R) => S,
): R[] {
  const needle = filters.search.trim().toLowerCase();
  return rows.filter((row) => {
    const day = String(row.date ?? "").slice(0, 10);
    return (
      (needle === "" ||
        String(row.document_number ?? "").toLowerCase().includes(needle) ||
        String(row.fournisseur_name ?? "").toLowerCase().includes(needle)) &&
      (filters.status === "" || statusOf(row) === filters.status) &&
      (!filters.dateFrom || day >= filters.dateFrom) &&
      (!filters.dateTo || day <= filters.dateTo)
    );
  });
}

export async function wholeSupplierPurchaseOrderList(): Promise<SupplierPurchaseOrderRow[]> {
  const rows = await getDatabase().select<Omit<SupplierPurchaseOrderRow, "status"> & { status: unknown }>(
    "SELECT o.id, o.document_number, o.fournisseur_id, f.societe AS fournisseur_name, o.date, o.subtotal, o.tva_amount, " +
      "o.total_amount, o.status, o.created_at FROM supplier_purchase_orders o LEFT JOIN fournisseurs f ON f.id = o.fournisseur_id " +
      "ORDER BY o.created_at DESC, o.id DESC",
  );
  return rows.map((row) => ({ ...withNumericAmounts(row), status: readSupplierPurchaseOrderStatus(row.status) }));
}

export async function wholeGoodsReceiptList(): Promise<GoodsReceiptRow[]> {
  const rows = await getDatabase().select<Omit<GoodsReceiptRow, "invoice_status"> & { invoice_status: unknown }>(
    "SELECT r.id, r.document_number, r.fournisseur_id, f.societe AS fournisseur_name, r.date, r.subtotal, r.tva_amount, " +
      "r.total_amount, r.invoice_status, r.supplier_invoice_id, si.document_number AS supplier_invoice_number, " +
      "r.stock_movement_group_id, r.created_at FROM goods_receipts r LEFT JOIN fournisseurs f ON f.id = r.fournisseur_id " +
      "LEFT JOIN supplier_invoices si ON si.id = r.supplier_invoice_id ORDER BY r.created_at DESC, r.id DESC",
  );
  return rows.map((row) => ({
    ...withNumericAmounts(row),
    invoice_status: readGoodsReceiptInvoiceStatus(row.invoice_status),
    supplier_invoice_number: row.supplier_invoice_number ?? null,
  }));
}
