// The customer invoices list, read in windows: every invoice whose client exists, newest first
// (created_at, then id), with what is paid on it and the status worked out from that, filtered by
// number or client, status and day, and its footer's count and sums over every invoice the
// filters keep. What is paid on an invoice is the sum of the counting payments of every invoice
// that carries the same number key (FC-00042 and fc-42 share theirs), as the invoice's own pages
// count it; invoices of a client that no longer exists count towards those sums but are not listed.
import type { Executor } from "../../data/database";
import { documentFilterCondition, type DocumentFilters } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { computeInvoiceStatus, invoiceStatusSql } from "../../data/invoiceStatus";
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

// The invoices whose number shares its key with another invoice's (rare: an imported or retyped
// number), as [id, key] pairs. Finding them keys every invoice; the answer is kept for as long as
// nothing was written to the file since (by this connection, whose changes SQLite counts, or by
// another, whose commits change the file's data version), so a search typed key by key finds it
// ready.
const sharedKeysRead = new WeakMap<Executor, { stamp: string; keys: string }>();

async function readSharedKeys(executor: Executor): Promise<string> {
  const [{ stamp }] = await executor.select<{ stamp: string }>(
    "SELECT total_changes() || ':' || (SELECT data_version FROM pragma_data_version()) AS stamp",
  );
  const known = sharedKeysRead.get(executor);
  if (known?.stamp === stamp) return known.keys;
  const rows = await executor.select<{ id: number; number_key: string }>(
    `WITH keyed AS MATERIALIZED (SELECT id, document_number_key(document_number) AS number_key FROM invoices)
     SELECT id, number_key FROM keyed WHERE number_key IN (SELECT number_key FROM keyed GROUP BY number_key HAVING COUNT(*) > 1)`,
  );
  const keys = JSON.stringify(rows.map((row) => [row.id, row.number_key]));
  sharedKeysRead.set(executor, { stamp, keys });
  return keys;
}

// Those invoices, and the counting payments of each shared key; every other invoice's paid
// amount is its own payments'.
const SHARED_KEYS = `shared AS MATERIALIZED (SELECT value ->> 0 AS id, value ->> 1 AS number_key FROM json_each(?)),
  shared_paid AS MATERIALIZED (
    SELECT s.number_key, ${millimesSql("SUM(r.amount)")} AS paid_millimes FROM shared s JOIN reglements r ON r.invoice_id = s.id
    WHERE ${paidOnInvoiceOf("r")} GROUP BY s.number_key
  )`;

const paidMillimes = `COALESCE(
    (SELECT sp.paid_millimes FROM shared s JOIN shared_paid sp ON sp.number_key = s.number_key WHERE s.id = f.id),
    (SELECT ${millimesSql("SUM(r.amount)")} FROM reglements r WHERE r.invoice_id = f.id AND ${paidOnInvoiceOf("r")}),
    0)`;

// The status and the paid amount are worked out from these columns: in SQL where the list filters
// by status, by the one rule in JS for the rows read.
const LISTED_INVOICES = `SELECT f.id, f.document_number, c.id AS client_id, ${clientDisplayNameSql} AS client_name, f.date, f.created_at,
    f.status AS stored_status, f.total_amount, ${millimesSql("COALESCE(f.total_amount, 0)")} AS total_millimes, ${paidMillimes} AS paid_millimes
  FROM invoices f JOIN clients c ON c.id = f.client_id`;


export function invoiceListSource(filters: DocumentFilters, executor: Executor = getDatabase()): ListSource<ListedInvoice, InvoiceListFigures> {
  // The shared keys are checked again with each summary (a list opened or read again), and the
  // windows read after it use them; the source stays the same while they do.
  let shared: Promise<string> | null = null;
  let made: { keys: string; source: ListSource<ListedInvoice, InvoiceListFigures> } | null = null;
  const sourceNow = async () => {
    const keys = await (shared ??= readSharedKeys(executor));
    if (made?.keys !== keys) made = { keys, source: sourceOf(filters, keys, executor) };
    return made.source;
  };
  return {
    summary: async () => {
      shared = readSharedKeys(executor);
      return (await sourceNow()).summary();
    },
    rows: async (offset, limit) => (await sourceNow()).rows(offset, limit),
    widest: async () => (await sourceNow()).widest(),
  };
}

function sourceOf(filters: DocumentFilters, sharedKeys: string, executor: Executor): ListSource<ListedInvoice, InvoiceListFigures> {
  const status = invoiceStatusSql("total_amount", "paid_millimes", "stored_status");
  return listSource<ListedInvoice, InvoiceListFigures>(
    {
      with: SHARED_KEYS,
      withParams: [sharedKeys],
      select: LISTED_INVOICES,
      where: documentFilterCondition(filters, { number: "document_number", clientId: "client_id", status, date: "date" }),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(client_name)", "ABS(total_amount)"],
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
