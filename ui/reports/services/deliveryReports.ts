// The delivery-note and sales-order lists. Delivery notes store no totals, so each line is valued
// here, a missing price, discount or rate taken from the lowest-id line of the same article on the
// note's invoice, then on its sales order, then from the article.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { billsWholeOrderSql } from "../../sales/services/invoicedNotes";
import type { DeliveryNoteInvoicingMode, ReportFilters, ReportResult } from "./catalogue";
import { addDateRangeConditions, buildWhereClause } from "./queryHelpers";
import { amountOf, clientCodeSql } from "./reportRules";

// NULL and '' both count as empty.
const given = (column: string) => `NULLIF(${column}, '')`;
const PRICE = `COALESCE(${given("l.unit_price")}, ${given("ii.unit_price")}, ${given("soi.unit_price")}, ${given("pr.sell_price")}, 0)`;
const REMISE = `COALESCE(${given("l.remise")}, ${given("ii.remise")}, ${given("soi.remise")}, 0)`;
const RATE = `COALESCE(${given("l.tva_rate")}, ${given("ii.tva_rate")}, ${given("soi.tva_rate")}, 19)`;
const NET = `(COALESCE(l.quantity, 0) * ${PRICE} * (1 - ${REMISE} / 100.0))`;

// One row per note: its lines joined once each, each fallback line the single lowest-id line of the
// same article (grouped once, so a note line never meets two invoice or order lines).
function deliveryNoteSums(where: string): string {
  return `SELECT n.id, n.document_number, n.date, n.sales_order_id, n.invoice_id,
                 ${clientDisplayNameSql} AS client_name, ${clientCodeSql("n.client_id")} AS client_code,
                 COALESCE(SUM(${NET}), 0) AS ht,
                 COALESCE(SUM(${NET} * ${RATE} / 100.0), 0) AS tva,
                 COALESCE(SUM(${NET} * (1 + ${RATE} / 100.0)), 0) AS ttc
          FROM delivery_notes n
          LEFT JOIN clients c ON c.id = n.client_id
          LEFT JOIN delivery_note_items l ON l.delivery_note_id = n.id
          LEFT JOIN (SELECT invoice_id, product_id, MIN(id) AS id FROM invoice_items GROUP BY invoice_id, product_id) fi
            ON fi.invoice_id = n.invoice_id AND fi.product_id = l.product_id
          LEFT JOIN invoice_items ii ON ii.id = fi.id
          LEFT JOIN (SELECT sales_order_id, product_id, MIN(id) AS id FROM sales_order_items GROUP BY sales_order_id, product_id) fo
            ON fo.sales_order_id = n.sales_order_id AND fo.product_id = l.product_id
          LEFT JOIN sales_order_items soi ON soi.id = fo.id
          LEFT JOIN products pr ON pr.id = l.product_id
          ${where}
          GROUP BY n.id
          ORDER BY n.date ASC, n.id ASC`;
}

interface NoteSums {
  id: number;
  document_number: string;
  date: string;
  sales_order_id: number | null;
  invoice_id: number | null;
  client_name: string | null;
  client_code: string;
  ht: number;
  tva: number;
  ttc: number;
}

async function selectNotes(fixed: string[], filters: ReportFilters, db: Executor): Promise<NoteSums[]> {
  const conditions = [...fixed];
  const params: unknown[] = [];
  addDateRangeConditions(conditions, params, "n.date", filters);
  return db.select<NoteSums>(deliveryNoteSums(buildWhereClause(conditions)), params);
}

// A note is invoiced by its own link, by an invoice naming it, or by an invoice that bills its whole
// sales order, whatever the invoice's status. The invoices are read once and looked up in two sets.
async function invoicedTest(db: Executor): Promise<(note: NoteSums) => boolean> {
  const invoices = await db.select<{ delivery_note_id: number | null; billed_order_id: number | null }>(
    `SELECT f.delivery_note_id, CASE WHEN ${billsWholeOrderSql("f")} THEN f.sales_order_id END AS billed_order_id FROM invoices f`,
  );
  const noteIds = new Set(invoices.map((invoice) => invoice.delivery_note_id).filter((id) => id !== null));
  const orderIds = new Set(invoices.map((invoice) => invoice.billed_order_id).filter((id) => id !== null));
  return (note) =>
    note.invoice_id !== null || noteIds.has(note.id) || (note.sales_order_id !== null && orderIds.has(note.sales_order_id));
}

export async function getDeliveryNoteInvoicingReport(
  filters: ReportFilters,
  mode: DeliveryNoteInvoicingMode,
  db: Executor = getDatabase(),
): Promise<ReportResult> {
  const notes = await selectNotes([], filters, db);
  const isInvoiced = await invoicedTest(db);
  const wanted = mode === "factures";
  return {
    columns: [
      { key: "document_number", header: "Numéro BL", type: "text" },
      { key: "date", header: "Date", type: "date" },
      { key: "client_name", header: "Client", type: "text" },
      { key: "client_code", header: "Code client", type: "text" },
      { key: "montant_ttc", header: mode === "factures" ? "Montant TTC" : "Montant", type: "currency" },
    ],
    rows: notes
      .filter((note) => isInvoiced(note) === wanted)
      .map((note) => ({
        document_number: note.document_number,
        date: note.date,
        client_name: note.client_name,
        client_code: note.client_code,
        montant_ttc: roundMoney(note.ttc),
      })),
  };
}

const documentListColumns = (numberHeader: string) =>
  [
    { key: "client_name", header: "Client", type: "text" },
    { key: "document_number", header: numberHeader, type: "text" },
    { key: "date", header: "Date", type: "date" },
    { key: "subtotal", header: "Total HT", type: "currency" },
    { key: "tva_amount", header: "Total TVA", type: "currency" },
    { key: "total_ttc", header: "Total TTC", type: "currency" },
  ] as const;

function documentListRow(row: { client_name: string | null; document_number: string; date: string; ht: unknown; tva: unknown }) {
  const subtotal = roundMoney(amountOf(row.ht));
  const tva = roundMoney(amountOf(row.tva));
  return {
    client_name: row.client_name,
    document_number: row.document_number,
    date: row.date,
    subtotal,
    tva_amount: tva,
    total_ttc: roundMoney(subtotal + tva),
  };
}

export async function getDeliveryNoteListReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const notes = await selectNotes(["COALESCE(n.status, '') != 'cancelled'"], filters, db);
  return { columns: [...documentListColumns("N° BL")], rows: notes.map(documentListRow) };
}

const ORDER_NET = `(COALESCE(i.quantity, 0) * COALESCE(${given("i.unit_price")}, 0) * (1 - COALESCE(${given("i.remise")}, 0) / 100.0))`;

// Valued from the order's lines: the stored total is not used, and no stamp duty is added.
export async function getSalesOrderListReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const conditions = ["COALESCE(o.status, '') != 'cancelled'"];
  const params: unknown[] = [];
  addDateRangeConditions(conditions, params, "o.date", filters);
  const orders = await db.select<{ client_name: string | null; document_number: string; date: string; ht: number; tva: number }>(
    `SELECT o.id, o.document_number, o.date, ${clientDisplayNameSql} AS client_name,
            COALESCE(s.ht, 0) AS ht, COALESCE(s.tva, 0) AS tva
     FROM sales_orders o
     LEFT JOIN clients c ON c.id = o.client_id
     LEFT JOIN (SELECT i.sales_order_id, SUM(${ORDER_NET}) AS ht, SUM(${ORDER_NET} * COALESCE(${given("i.tva_rate")}, 19) / 100.0) AS tva
                FROM sales_order_items i GROUP BY i.sales_order_id) s ON s.sales_order_id = o.id
     ${buildWhereClause(conditions)}
     ORDER BY o.date ASC, o.id ASC`,
    params,
  );
  return { columns: [...documentListColumns("N° BC")], rows: orders.map(documentListRow) };
}
