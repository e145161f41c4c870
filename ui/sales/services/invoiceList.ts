// The customer invoices list, read in windows: every invoice whose client exists, newest first
// (created_at, then id), with what is paid on it and the status worked out from that, filtered by
// number or client, status and day, and its footer's count and sums over every invoice the
// filters keep. What is paid on an invoice is the sum of the counting payments of every invoice
// that carries the same number key (FC-00042 and fc-42 share theirs), as the invoice's own pages
// count it; invoices of a client that no longer exists count towards those sums but are not listed.
import type { Executor } from "../../data/database";
import { documentFilterCondition, type DocumentFilters } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { invoiceStatusSql } from "../../data/invoiceStatus";
import { listSource, type ListSource } from "../../data/listQuery";
import { amountOfMillimes, millimesSql } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { paidOnInvoiceOf } from "../../treasury/payments/conditions";
import type { ListedInvoice } from "./invoiceChanges";

export interface InvoiceListFigures {
  total: number;
  paid: number;
  rest: number;
}

const PAID_BY_KEY = `invoice_paid AS (
    SELECT r.invoice_id, SUM(r.amount) AS paid FROM reglements r WHERE r.invoice_id IS NOT NULL AND ${paidOnInvoiceOf("r")} GROUP BY r.invoice_id
  ), paid_by_key AS (
    SELECT document_number_key(f.document_number) AS number_key, ${millimesSql("SUM(p.paid)")} AS paid_millimes
    FROM invoices f JOIN invoice_paid p ON p.invoice_id = f.id GROUP BY number_key
  )`;

const paidMillimes = "COALESCE(k.paid_millimes, 0)";

const LISTED_INVOICES = `SELECT f.id, f.document_number, c.id AS client_id, ${clientDisplayNameSql} AS client_name, f.date, f.created_at,
    ${invoiceStatusSql("f.total_amount", paidMillimes, "f.status")} AS status, f.total_amount,
    ${paidMillimes} / 1000.0 AS paid_amount, ${millimesSql("COALESCE(f.total_amount, 0)")} AS total_millimes, ${paidMillimes} AS paid_millimes
  FROM invoices f JOIN clients c ON c.id = f.client_id
  LEFT JOIN paid_by_key k ON k.number_key = document_number_key(f.document_number)`;

export function invoiceListSource(filters: DocumentFilters, executor: Executor = getDatabase()): ListSource<ListedInvoice, InvoiceListFigures> {
  return listSource<ListedInvoice, InvoiceListFigures>(
    {
      with: PAID_BY_KEY,
      select: LISTED_INVOICES,
      where: documentFilterCondition(filters, { number: "document_number", name: "client_name", status: "status", date: "date" }),
      order: "created_at DESC, id DESC",
      figures: {
        columns: "SUM(total_millimes) AS total, SUM(paid_millimes) AS paid, SUM(total_millimes - paid_millimes) AS rest",
        read: (row) => ({ total: amountOfMillimes(row.total), paid: amountOfMillimes(row.paid), rest: amountOfMillimes(row.rest) }),
      },
      row: ({ id, document_number, client_id, client_name, date, status, total_amount, paid_amount }) =>
        ({ id, document_number, client_id, client_name, date, status, total_amount, paid_amount }) as ListedInvoice,
    },
    executor,
  );
}
