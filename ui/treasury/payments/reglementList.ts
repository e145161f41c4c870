// The payments page's list: every client payment and advance with its client's display name, its
// invoice and order numbers, the status of its latest instrument and whether it is money received,
// in one query. Only the columns the page, its filters and its dialogs read travel: at tens of
// thousands of payments the answer's size, not the query, is what the page waits for.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import type { reglements } from "../../data/records";
import { clientDisplayNameSql } from "../../data/clientName";
import { effectivePaymentSql } from "./conditions";

// What the page shows and filters on, and what its change and delete dialogs start from.
type ReglementListColumns = Pick<
  reglements,
  "id" | "date" | "amount" | "payment_method" | "type" | "notes" | "reference" | "bank" | "ccb" | "due_date" | "bank_account_destination_id"
>;

export interface ReglementListRow extends ReglementListColumns {
  client_name: string;
  invoice_number: string | null;
  order_number: string | null;
  instrument_status: string;
  // Money actually received (`effectivePaymentSql`): what the page's total sums.
  received: boolean;
}

// Payments whose client no longer exists are not listed. The latest instrument is found in one
// grouped pass over the portfolio rather than a lookup per payment.
export async function listReglements(executor: Executor = getDatabase()): Promise<ReglementListRow[]> {
  const rows = await executor.select<Omit<ReglementListRow, "received"> & { received: number | boolean | null }>(
    `SELECT r.id, r.date, r.amount, r.payment_method, r.type, r.notes, r.reference, r.bank, r.ccb, r.due_date,
       r.bank_account_destination_id, ${clientDisplayNameSql} AS client_name, f.document_number AS invoice_number,
       so.document_number AS order_number, COALESCE(pi.status, '') AS instrument_status,
       COALESCE(${effectivePaymentSql}, 0) AS received
     FROM reglements r
     JOIN clients c ON c.id = r.client_id
     LEFT JOIN invoices f ON f.id = r.invoice_id
     LEFT JOIN sales_orders so ON so.id = r.sales_order_id
     LEFT JOIN (SELECT reglement_id, MAX(id) AS id FROM portefeuille_items WHERE reglement_id IS NOT NULL GROUP BY reglement_id) latest
       ON latest.reglement_id = r.id
     LEFT JOIN portefeuille_items pi ON pi.id = latest.id
     ORDER BY r.date DESC, r.id DESC`,
  );
  // Set in place: the rows are this call's own, and tens of thousands are not copied.
  for (const row of rows) row.received = Number(row.received) === 1;
  return rows as ReglementListRow[];
}
