// The delivery-note and sales-order lists. Delivery notes store no totals: each note has the one
// value its invoice bills it at (`valueDeliveryNotes`), and counts as invoiced when an invoice bills
// it (`noteNotInvoicedSql`), as on the delivery notes page and the invoice editor. Each list keeps
// its documents in SQL (period, status, invoiced or not) before it values or sums anything, so a
// year's list costs what that year holds.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { valueDeliveryNotes } from "../../sales/services/deliveryLinePrices";
import { noteNotInvoicedSql } from "../../sales/services/invoicedNotes";
import type { DeliveryNoteInvoicingMode, ReportFilters, ReportResult } from "./catalogue";
import { addDateRangeConditions, buildWhereClause } from "./queryHelpers";
import { amountOf, clientCodeSql } from "./reportRules";

// NULL and '' both count as empty.
const given = (column: string) => `NULLIF(${column}, '')`;

interface NoteRow {
  id: number;
  document_number: string;
  date: string;
  client_name: string | null;
  client_code: string;
  ht: number;
  tva: number;
  ttc: number;
}

// The notes (alias dn) of the period that the conditions `kept` also keep (read after the period,
// on its notes alone), oldest first, each with its value: two queries whatever the number of notes.
async function selectNotes(filters: ReportFilters, kept: string, db: Executor): Promise<NoteRow[]> {
  const conditions: string[] = [];
  const params: unknown[] = [];
  addDateRangeConditions(conditions, params, "dn.date", filters);
  conditions.push(kept);
  const [notes, values] = await Promise.all([
    db.select<Omit<NoteRow, "ht" | "tva" | "ttc">>(
      `SELECT dn.id, dn.document_number, dn.date, ${clientDisplayNameSql} AS client_name, ${clientCodeSql("dn.client_id")} AS client_code
       FROM delivery_notes dn
       LEFT JOIN clients c ON c.id = dn.client_id
       ${buildWhereClause(conditions)}
       ORDER BY dn.date ASC, dn.id ASC`,
      params,
    ),
    valueDeliveryNotes({ condition: conditions.join(" AND "), params }, db),
  ]);
  return notes.map((note) => ({ ...note, ...(values.get(note.id) ?? { ht: 0, tva: 0, ttc: 0 }) }));
}

export async function getDeliveryNoteInvoicingReport(
  filters: ReportFilters,
  mode: DeliveryNoteInvoicingMode,
  db: Executor = getDatabase(),
): Promise<ReportResult> {
  const notInvoiced = noteNotInvoicedSql("dn");
  const notes = await selectNotes(filters, mode === "factures" ? `NOT ${notInvoiced}` : notInvoiced, db);
  return {
    columns: [
      { key: "document_number", header: "Numéro BL", type: "text" },
      { key: "date", header: "Date", type: "date" },
      { key: "client_name", header: "Client", type: "text" },
      { key: "client_code", header: "Code client", type: "text" },
      { key: "montant_ttc", header: mode === "factures" ? "Montant TTC" : "Montant", type: "currency" },
    ],
    rows: notes.map((note) => ({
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
  const notes = await selectNotes(filters, "COALESCE(dn.status, '') != 'cancelled'", db);
  return { columns: [...documentListColumns("N° BL")], rows: notes.map(documentListRow) };
}

const ORDER_NET = `(COALESCE(i.quantity, 0) * COALESCE(${given("i.unit_price")}, 0) * (1 - COALESCE(${given("i.remise")}, 0) / 100.0))`;
// One order's lines (alias o) summed: each order kept is summed alone, through the lines' index on
// their order.
const orderSum = (amount: string) => `COALESCE((SELECT SUM(${amount}) FROM sales_order_items i WHERE i.sales_order_id = o.id), 0)`;

// Valued from the order's lines: the stored total is not used, and no stamp duty is added.
export async function getSalesOrderListReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const conditions = ["COALESCE(o.status, '') != 'cancelled'"];
  const params: unknown[] = [];
  addDateRangeConditions(conditions, params, "o.date", filters);
  const orders = await db.select<{ client_name: string | null; document_number: string; date: string; ht: number; tva: number }>(
    `SELECT o.id, o.document_number, o.date, ${clientDisplayNameSql} AS client_name,
            ${orderSum(ORDER_NET)} AS ht, ${orderSum(`${ORDER_NET} * COALESCE(${given("i.tva_rate")}, 19) / 100.0`)} AS tva
     FROM sales_orders o
     LEFT JOIN clients c ON c.id = o.client_id
     ${buildWhereClause(conditions)}
     ORDER BY o.date ASC, o.id ASC`,
    params,
  );
  return { columns: [...documentListColumns("N° BC")], rows: orders.map(documentListRow) };
}
