// The sales lists as their pages once read them whole and filtered them in memory: every row in one
// read, then the search (contained, lower-cased as JavaScript does, not trimmed), the status and the
// days on the first ten characters of the date, and the footer summed row by row. The tests hold
// each list read in SQL windows to these, row for row and figure for figure.
import type { Executor } from "../../../data/database";
import { clientDisplayNameSql } from "../../../data/clientName";
import { ALL_STATUSES, type DocumentFilters } from "../../../data/documentFilters";
import { computeInvoiceStatus } from "../../../data/invoiceStatus";
import { roundMoney } from "../../../data/money";
import type { CreditNoteFilters } from "../creditNoteList";
import { creditNoteRecordOf, creditNoteRecordSelect, type CreditNoteRecord, type CreditNoteRecordRow } from "../creditNotes";
import type { DeliveryNoteListRow } from "../deliveryNotes";
import { loadInvoicePaidIndex, type ListedInvoice } from "../invoiceChanges";
import { NOTE_BILLING_SQL } from "../invoicedNotes";
import type { QuotationListRow } from "../quotationList";
import { markOrderedQuotationsAccepted } from "../quotations";
import { salesOrderDisplayStatus, type SalesOrderListRow } from "../salesOrders";

/** What the document filters look at in a row. */
export interface FilterFields {
  number: unknown;
  name: unknown;
  status: unknown;
  date: unknown;
}

const lowerText = (value: unknown) => (value === null || value === undefined ? "" : String(value)).toLowerCase();

export function filterDocuments<T>(rows: T[], filters: DocumentFilters, fieldsOf: (row: T) => FilterFields): T[] {
  const needle = filters.search.toLowerCase();
  return rows.filter((row) => {
    const fields = fieldsOf(row);
    if (needle && !lowerText(fields.number).includes(needle) && !lowerText(fields.name).includes(needle)) return false;
    if (filters.status !== ALL_STATUSES && String(fields.status ?? "") !== filters.status) return false;
    const day = String(fields.date ?? "").slice(0, 10);
    if (filters.from && day < filters.from) return false;
    if (filters.to && day > filters.to) return false;
    return true;
  });
}

/** A footer's total: the rows' amounts summed and rounded to three decimals. */
export function sumAmounts<T>(rows: T[], amountOf: (row: T) => unknown): number {
  return roundMoney(rows.reduce((sum, row) => sum + (Number(amountOf(row)) || 0), 0));
}

export interface Listed<R, F> {
  rows: R[];
  count: number;
  figures: F;
}

const listed = <R, F>(rows: R[], figures: F): Listed<R, F> => ({ rows, count: rows.length, figures });

export async function listedQuotations(filters: DocumentFilters, executor: Executor): Promise<Listed<QuotationListRow, { total: number }>> {
  await markOrderedQuotationsAccepted(executor);
  const [rows, ordered] = await Promise.all([
    executor.select<QuotationListRow>(
      `SELECT q.*, ${clientDisplayNameSql} AS client_name FROM quotations q LEFT JOIN clients c ON c.id = q.client_id
       ORDER BY q.created_at DESC, q.id DESC`,
    ),
    executor.select<{ quotation_id: number }>("SELECT DISTINCT quotation_id FROM sales_orders WHERE quotation_id IS NOT NULL"),
  ]);
  const orderedIds = new Set(ordered.map((row) => Number(row.quotation_id)));
  const shown = filterDocuments(
    rows.map((row) => ({ ...row, ordered: orderedIds.has(row.id) })),
    filters,
    (row) => ({ number: row.document_number, name: row.client_name, status: row.status, date: row.date }),
  );
  return listed(shown, { total: sumAmounts(shown, (row) => row.total_amount) });
}

export async function listedSalesOrders(filters: DocumentFilters, executor: Executor): Promise<Listed<SalesOrderListRow, { total: number }>> {
  const rows = await executor.select<Record<string, unknown>>(
    `SELECT o.*, ${clientDisplayNameSql} AS client_name, COALESCE(a.total, 0) AS avance_total,
       bl.sales_order_id IS NOT NULL AS bl_exists, fc.sales_order_id IS NOT NULL AS facture_exists
     FROM sales_orders o LEFT JOIN clients c ON c.id = o.client_id
     LEFT JOIN (SELECT sales_order_id, SUM(amount) AS total FROM reglements
                WHERE type = 'avance' AND sales_order_id IS NOT NULL GROUP BY sales_order_id) a ON a.sales_order_id = o.id
     LEFT JOIN (SELECT DISTINCT sales_order_id FROM delivery_notes WHERE sales_order_id IS NOT NULL) bl ON bl.sales_order_id = o.id
     LEFT JOIN (SELECT DISTINCT sales_order_id FROM invoices WHERE sales_order_id IS NOT NULL) fc ON fc.sales_order_id = o.id
     ORDER BY o.created_at DESC, o.id DESC`,
  );
  const orders = rows.map((row) => {
    const blExists = Number(row.bl_exists) === 1;
    const factureExists = Number(row.facture_exists) === 1;
    return {
      ...row,
      avance_total: Number(row.avance_total),
      bl_exists: blExists,
      facture_exists: factureExists,
      display_status: salesOrderDisplayStatus(String(row.status ?? ""), blExists, factureExists),
    } as SalesOrderListRow;
  });
  const shown = filterDocuments(orders, filters, (row) => ({
    number: row.document_number,
    name: row.client_name,
    status: row.display_status,
    date: row.date,
  }));
  return listed(shown, { total: sumAmounts(shown, (row) => row.total_amount) });
}

/** `warehouse`: a warehouse id as text, or "" for every warehouse (as in the simple stock mode). */
export async function listedDeliveryNotes(filters: DocumentFilters, warehouse: string, executor: Executor): Promise<Listed<DeliveryNoteListRow, undefined>> {
  const rows = await executor.select<DeliveryNoteListRow>(
    `SELECT dn.*, ${clientDisplayNameSql} AS client_name, w.name AS warehouse_name, billing.note_id IS NOT NULL AS facture_exists
     FROM delivery_notes dn LEFT JOIN clients c ON c.id = dn.client_id
     LEFT JOIN warehouses w ON w.id = dn.warehouse_id
     LEFT JOIN (${NOTE_BILLING_SQL}) billing ON billing.note_id = dn.id
     ORDER BY dn.created_at DESC, dn.id DESC`,
  );
  for (const row of rows) row.facture_exists = Number(row.facture_exists) === 1;
  // The page has no status filter: each row's status is the filter's own.
  const shown = filterDocuments(rows, filters, (row) => ({ number: row.document_number, name: row.client_name, status: filters.status, date: row.date })).filter(
    (row) => warehouse === "" || String(row.warehouse_id ?? "") === warehouse,
  );
  return listed(shown, undefined);
}

export interface CreditNoteSums {
  total: number;
  used: number;
  refunded: number;
  available: number;
}

export async function listedCreditNotes(filters: CreditNoteFilters, executor: Executor): Promise<Listed<CreditNoteRecord, CreditNoteSums>> {
  const rows = (await executor.select<CreditNoteRecordRow>(`${creditNoteRecordSelect()} ORDER BY cn.created_at DESC, cn.id DESC`)).map(creditNoteRecordOf);
  // The search over the number, the invoice's number and the client together; the client alone.
  const client = filters.client.trim().toLowerCase();
  const byClient = client ? rows.filter((row) => row.client_name.toLowerCase().includes(client)) : rows;
  const shown = filterDocuments(byClient, { search: filters.search.trim(), status: filters.status, from: filters.from, to: filters.to }, (row) => ({
    number: `${row.document_number} ${row.invoice_document_number} ${row.client_name}`,
    name: "",
    status: row.status,
    date: row.date,
  }));
  return listed(shown, {
    total: sumAmounts(shown, (row) => row.total_amount),
    used: sumAmounts(shown, (row) => row.used_amount),
    refunded: sumAmounts(shown, (row) => row.refunded_amount),
    available: sumAmounts(shown, (row) => row.available_amount),
  });
}

export async function listedInvoices(
  filters: DocumentFilters,
  executor: Executor,
): Promise<Listed<ListedInvoice, { total: number; paid: number; rest: number }>> {
  const [rows, index] = await Promise.all([
    executor.select<ListedInvoice>(
      `SELECT f.id, f.document_number, c.id AS client_id, ${clientDisplayNameSql} AS client_name, f.date, f.status, f.total_amount
       FROM invoices f JOIN clients c ON c.id = f.client_id ORDER BY f.created_at DESC, f.id DESC`,
    ),
    loadInvoicePaidIndex(executor),
  ]);
  const invoices = rows.map((row) => {
    const paid = index.paidForInvoiceDocument(row.document_number);
    return { ...row, paid_amount: paid, status: computeInvoiceStatus(row.total_amount, paid, row.status) };
  });
  const shown = filterDocuments(invoices, filters, (row) => ({ number: row.document_number, name: row.client_name, status: row.status, date: row.date }));
  return listed(shown, {
    total: sumAmounts(shown, (row) => row.total_amount),
    paid: sumAmounts(shown, (row) => row.paid_amount),
    rest: sumAmounts(shown, (row) => roundMoney(row.total_amount - row.paid_amount)),
  });
}
