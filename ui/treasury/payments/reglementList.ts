// The payments page's list, read in windows: every client payment and advance whose client exists,
// with its client's display name, its invoice and order numbers, the status of its latest
// instrument and whether it is money received; newest first (date, then id). Its filters: a search
// text contained, ignoring case as the page lower-cases it and not trimmed, in the client's name
// or in the reference the list shows; the type; the first ten characters of the date between both
// ends included. Its footer counts the payments and the advances the filters keep, and sums the
// money received among them.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { allOf, anyOf, containsText, dayWithin, listSource, type ListSource, type SqlCondition } from "../../data/listQuery";
import { millimesSql } from "../../data/money";
import type { reglements } from "../../data/records";
import { clientDisplayNameSql, clientNameContains } from "../../data/clientName";
import { clientExists, keyOfLargestOwner, largestKey, longestClientNameKey } from "../../data/widestKeys";
import { effectivePaymentSql } from "./conditions";

// What the page shows and filters on, and what its change and delete dialogs start from.
type ReglementListColumns = Pick<
  reglements,
  "id" | "client_id" | "date" | "amount" | "payment_method" | "type" | "notes" | "reference" | "bank" | "ccb" | "due_date" | "bank_account_destination_id"
>;

export interface ReglementListRow extends ReglementListColumns {
  client_name: string;
  invoice_number: string | null;
  order_number: string | null;
  instrument_status: string;
  // Money actually received (`effectivePaymentSql`): what the page's total sums.
  received: boolean;
}

export type ReglementTypeFilter = "all" | "avance" | "reglement_facture";

export interface ReglementFilters {
  search: string;
  type: ReglementTypeFilter;
  from: string;
  to: string;
}

export function emptyReglementFilters(): ReglementFilters {
  return { search: "", type: "all", from: "", to: "" };
}

/** The footer's figures besides the count: the advances kept and the money received among them. */
export interface ReglementListFigures {
  advances: number;
  total: number;
}

/** The reference a payment is shown and found by: its id padded with zeros to five digits. */
export function reglementReference(id: number): string {
  return String(id).padStart(5, "0");
}

// The same reference in SQL (a longer id stays whole, as padStart leaves it).
const reglementReferenceSql = (id: string) => `printf('%05d', ${id})`;

// Payments whose client no longer exists are not listed. The invoice and order numbers and the
// latest instrument are looked up for the rows read only, not for those a window skips or counts.
const LISTED_REGLEMENTS = `SELECT r.id, r.client_id, r.date, r.amount, r.payment_method, r.type, r.notes, r.reference, r.bank, r.ccb, r.due_date,
    r.bank_account_destination_id, ${clientDisplayNameSql} AS client_name,
    (SELECT f.document_number FROM invoices f WHERE f.id = r.invoice_id) AS invoice_number,
    (SELECT so.document_number FROM sales_orders so WHERE so.id = r.sales_order_id) AS order_number,
    COALESCE((SELECT pi.status FROM portefeuille_items pi WHERE pi.reglement_id = r.id ORDER BY pi.id DESC LIMIT 1), '') AS instrument_status,
    COALESCE(${effectivePaymentSql}, 0) AS received
  FROM reglements r
  JOIN clients c ON c.id = r.client_id`;

// The payments with the client of longest name, the largest amount, the longest notes, and (the
// type's badge names them) the longest invoice and order numbers, among those listed.
const listed = clientExists("client_id");
const REGLEMENT_WIDEST_KEYS = [
  longestClientNameKey("reglements", "client_id"),
  largestKey("reglements", "abs(amount)", listed),
  largestKey("reglements", "length(notes)", listed),
  keyOfLargestOwner("reglements", "invoice_id", "invoices", "length(o.document_number)", listed),
  keyOfLargestOwner("reglements", "sales_order_id", "sales_orders", "length(o.document_number)", listed),
].join(" UNION ALL ");

// "Règlements" keeps the settlements of unpaid instruments with the invoice payments.
const TYPE_CONDITIONS: Record<ReglementTypeFilter, SqlCondition | null> = {
  all: null,
  avance: { sql: "type = ?", params: ["avance"] },
  reglement_facture: { sql: "type IN (?, ?)", params: ["reglement_facture", "reglement_impaye"] },
};

export function reglementListSource(filters: ReglementFilters, executor: Executor = getDatabase()): ListSource<ReglementListRow, ReglementListFigures> {
  return listSource<ReglementListRow, ReglementListFigures>(
    {
      select: LISTED_REGLEMENTS,
      where: allOf(
        anyOf(clientNameContains("client_id", filters.search), containsText([reglementReferenceSql("id")], filters.search)),
        TYPE_CONDITIONS[filters.type],
        dayWithin("date", filters.from, filters.to),
      ),
      order: "date DESC, id DESC",
      widestKeys: REGLEMENT_WIDEST_KEYS,
      figures: {
        columns: `SUM(CASE WHEN type = 'avance' THEN 1 ELSE 0 END) AS advances,
          SUM(CASE WHEN received = 1 THEN ${millimesSql("COALESCE(amount, 0)")} ELSE 0 END) AS total`,
        read: (row) => ({ advances: Number(row.advances) || 0, total: (Number(row.total) || 0) / 1000 }),
      },
      row: (record) => ({ ...record, received: Number(record.received) === 1 }) as ReglementListRow,
    },
    executor,
  );
}
