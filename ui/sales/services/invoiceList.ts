// The customer invoices list, read in windows: every invoice whose client exists, newest first
// (created_at, then id), with what is paid on it and the status worked out from that, filtered by
// number or client, status and day, and its footer's count and sums over every invoice the
// filters keep. What is paid on an invoice is the sum of the counting payments of every invoice
// that carries the same number key (FC-00042 and fc-42 share theirs), as the invoice's own pages
// count it; invoices of a client that no longer exists count towards those sums but are not listed.
import type { Executor } from "../../data/database";
import { counterFormSql, oddNumberSql } from "../../data/counters";
import { documentFilterCondition, type DocumentFilters } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { computeInvoiceStatus, invoiceStatusSql } from "../../data/invoiceStatus";
import { listSource, type ListSource } from "../../data/listQuery";
import { amountOfMillimes, millimesSql } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { clientExists, largestKey, longestClientNameKey } from "../../data/widestKeys";
import { paidOnInvoiceOf } from "../../treasury/payments/conditions";
import type { ListedInvoice } from "./invoiceChanges";

export interface InvoiceListFigures {
  total: number;
  paid: number;
  rest: number;
}

// The invoices whose number shares its key with another invoice's (rare: an imported or retyped
// number), with that key, then the counting payments of each shared key; every other invoice's
// paid amount is its own payments'. The counter's numbers have distinct keys (their value), so
// only an invoice whose number is odd, found through its own index, or carried twice can share
// one: their keys are worked out, and the invoice of the counter's number for each key is looked
// up by it. The table's numbers are unique by its constraint; a file whose table lacks it is
// searched for numbers carried twice. Each statement works them out afresh, in a few
// milliseconds, so that a window read after a change counts as the change left the invoices.
const NUMBERS_NOT_UNIQUE = `NOT EXISTS (SELECT 1 FROM pragma_index_list('invoices') l
    WHERE l."unique" = 1 AND (SELECT group_concat(name) FROM pragma_index_info(l.name)) = 'document_number')`;
const SHARED_KEYS = `odd AS (
    SELECT id, document_number FROM invoices WHERE ${oddNumberSql("FC")}
    UNION SELECT id, document_number FROM invoices
      WHERE document_number IN (SELECT document_number FROM invoices WHERE ${NUMBERS_NOT_UNIQUE} GROUP BY document_number HAVING COUNT(*) > 1)
  ),
  keyed AS (SELECT id, document_number_key(document_number) AS number_key FROM odd),
  found AS (
    SELECT id, number_key FROM keyed
    UNION SELECT f.id, k.number_key FROM keyed k JOIN invoices f ON f.document_number = ${counterFormSql("FC", "CAST(k.number_key AS INTEGER)")}
      WHERE CAST(CAST(k.number_key AS INTEGER) AS TEXT) = k.number_key
  ),
  shared AS MATERIALIZED (SELECT id, number_key FROM found WHERE number_key IN (SELECT number_key FROM found GROUP BY number_key HAVING COUNT(*) > 1)),
  shared_paid AS MATERIALIZED (
    SELECT s.number_key, ${millimesSql("SUM(r.amount)")} AS paid_millimes FROM shared s JOIN reglements r ON r.invoice_id = s.id
    WHERE ${paidOnInvoiceOf("r")} GROUP BY s.number_key
  )`;

// Most files have no shared key: the test of whether there is one is worked out once for the
// statement, which spares a lookup for each invoice summed.
const paidMillimes = `COALESCE(
    CASE WHEN (SELECT COUNT(*) FROM shared) > 0 THEN (SELECT sp.paid_millimes FROM shared s JOIN shared_paid sp ON sp.number_key = s.number_key WHERE s.id = f.id) END,
    (SELECT ${millimesSql("SUM(r.amount)")} FROM reglements r WHERE r.invoice_id = f.id AND ${paidOnInvoiceOf("r")}),
    0)`;

// The status and the paid amount are worked out from these columns: in SQL where the list filters
// by status, by the one rule in JS for the rows read.
const LISTED_INVOICES = `SELECT f.id, f.document_number, c.id AS client_id, ${clientDisplayNameSql} AS client_name, f.date, f.created_at,
    f.status AS stored_status, f.total_amount, ${millimesSql("COALESCE(f.total_amount, 0)")} AS total_millimes, ${paidMillimes} AS paid_millimes
  FROM invoices f JOIN clients c ON c.id = f.client_id`;


// The invoices with the longest number, the largest total and the client of longest name, among
// those listed.
const INVOICE_WIDEST_KEYS = [
  largestKey("invoices", "length(document_number)", clientExists("client_id")),
  largestKey("invoices", "abs(total_amount)", clientExists("client_id")),
  longestClientNameKey("invoices", "client_id"),
].join(" UNION ALL ");

export function invoiceListSource(filters: DocumentFilters, executor: Executor = getDatabase()): ListSource<ListedInvoice, InvoiceListFigures> {
  const status = invoiceStatusSql("total_amount", "paid_millimes", "stored_status");
  return listSource<ListedInvoice, InvoiceListFigures>(
    {
      with: SHARED_KEYS,
      select: LISTED_INVOICES,
      where: documentFilterCondition(filters, { number: "document_number", clientId: "client_id", status, date: "date" }),
      order: "created_at DESC, id DESC",
      widestKeys: INVOICE_WIDEST_KEYS,
      figures: {
        columns: "SUM(total_millimes) AS total, SUM(paid_millimes) AS paid",
        read: (row) => {
          const total = Number(row.total) || 0;
          const paid = Number(row.paid) || 0;
          return { total: amountOfMillimes(total), paid: amountOfMillimes(paid), rest: amountOfMillimes(total - paid) };
        },
      },
      row: ({ id, document_number, client_id, client_name, date, stored_status, total_amount, paid_millimes }) => {
        const paid = amountOfMillimes(paid_millimes);
        return {
          id,
          document_number,
          client_id,
          client_name,
          date,
          status: computeInvoiceStatus(total_amount, paid, stored_status as string | null),
          total_amount,
          paid_amount: paid,
        } as ListedInvoice;
      },
    },
    executor,
  );
}
