// The price, rate and discount a delivery-note line counts at, and so the one value of a delivered
// note. A note made from a sales order stores bare lines (article and quantity); each missing value
// is taken from the line of the same article on the invoice that bills the note (invoicedNotes.ts),
// then on its sales order (the lowest line id when there are several), and a missing price from the
// article's sale price (see `OWN_REMISE_SQL` for the discount). No source for the rate: the caller's
// default; for the discount: 0. The invoice rebuild, the printed note, the note's editor, the
// invoice editor's offer and the delivered-notes reports all read lines here, so a note has the
// value its invoice bills it at on every page, and saving a note unchanged never reprices its invoice.
import type { Executor } from "../../data/database";
import { roundMoney, toMillimes } from "../../data/money";
import { billingInvoiceSql } from "./invoicedNotes";
import type { PricedLine } from "./documentLines";
import { clampPercent, computeDocumentTotals, computeLineTotal } from "./totals";

// The rate of a line that no source gives one, where no company setting is looked at.
export const FALLBACK_LINE_TVA = 19;

export interface PricedNoteLine {
  id: number;
  delivery_note_id: number;
  delivery_note_number: string;
  product_id: number;
  quantity: number;
  unit_price: number;
  // Null when neither the note, its invoice nor its order gives one.
  tva_rate: number | null;
  remise: number;
  product_name: string;
  product_exists: boolean;
  is_service: boolean;
  barcode: string | null;
}

// A note's value: HT, TVA rounded once over its lines, and their sum; no stamp duty.
export interface NoteValue {
  ht: number;
  tva: number;
  ttc: number;
}

// The notes to read: by id, or those a SQL condition on the note (alias dn, fixed text of the
// caller) keeps, with its bound values.
export type NoteSelection = number[] | { condition: string; params: unknown[] };

function selectionSql(notes: NoteSelection): { condition: string; params: unknown[] } {
  if (!Array.isArray(notes)) return notes;
  return { condition: `dn.id IN (${notes.map(() => "?").join(", ")})`, params: notes };
}

// NULL and '' both count as empty.
const given = (column: string) => `NULLIF(${column}, '')`;
// The line's own value, else the invoice's line (ii), else the order's line (oi); a price last from
// the article. The column's default fills a bare line's discount with 0: without a price of its
// own, a 0 is not the line's own discount, and the invoice's or the order's is looked for.
const PRICE_SQL = `COALESCE(${given("n.unit_price")}, ${given("ii.unit_price")}, ${given("oi.unit_price")}, ${given("p.sell_price")}, 0)`;
const RATE_SQL = `COALESCE(${given("n.tva_rate")}, ${given("ii.tva_rate")}, ${given("oi.tva_rate")})`;
const OWN_REMISE_SQL = `CASE WHEN ${given("n.unit_price")} IS NULL AND COALESCE(${given("n.remise")}, 0) = 0 THEN NULL ELSE ${given("n.remise")} END`;
const REMISE_SQL = `COALESCE(${OWN_REMISE_SQL}, ${given("ii.remise")}, ${given("oi.remise")}, 0)`;

// The note lines (n) of their notes (dn) with their article (p) and the fallback lines: each the
// lowest-id line of the same article on the invoice that bills the note and on the note's order,
// looked up for that line alone (through the lines' indexes on their invoice and their order), so a
// note line never meets two invoice or order lines and the notes read cost what they hold, whatever
// the other notes and invoices. The notes come first (CROSS JOIN keeps that order: read in the lines'
// order, every line of every note would be read), their lines through their index.
const PRICED_LINES_FROM = `FROM delivery_notes dn CROSS JOIN delivery_note_items n ON n.delivery_note_id = dn.id
     LEFT JOIN products p ON p.id = n.product_id
     LEFT JOIN invoice_items ii ON ii.id = (SELECT MIN(fi.id) FROM invoice_items fi
       WHERE fi.invoice_id = ${billingInvoiceSql("dn")} AND fi.product_id = n.product_id)
     LEFT JOIN sales_order_items oi ON oi.id = (SELECT MIN(fo.id) FROM sales_order_items fo
       WHERE fo.sales_order_id = dn.sales_order_id AND fo.product_id = n.product_id)`;

// What a line counts at; the value of a note reads nothing else.
interface CountedRow {
  delivery_note_id: number;
  product_id: number;
  quantity: number;
  unit_price: number | null;
  tva_rate: number | null;
  remise: number | null;
}

interface SourceRow extends CountedRow {
  id: number;
  delivery_note_number: string | null;
  product_exists: number | null;
  product_name: string | null;
  is_service: number | null;
  barcode: string | null;
}

const numberOrNull = (value: unknown): number | null => {
  if (value === null || value === undefined || value === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
};

// The lines of the selected notes that `extra` (SQL, may be empty) also keeps, in stored order, each
// priced against the invoice that bills its note; `columns` are read beyond what a line counts at.
async function selectLines<T extends CountedRow>(notes: NoteSelection, columns: string, extra: string, executor: Executor): Promise<T[]> {
  if (Array.isArray(notes) && notes.length === 0) return [];
  const { condition, params } = selectionSql(notes);
  return executor.select<T>(
    `SELECT n.delivery_note_id, n.product_id, n.quantity, ${PRICE_SQL} AS unit_price, ${RATE_SQL} AS tva_rate, ${REMISE_SQL} AS remise${columns}
     ${PRICED_LINES_FROM}
     WHERE (${condition})${extra} ORDER BY n.id ASC`,
    params,
  );
}

function countedLine(row: CountedRow) {
  return {
    delivery_note_id: Number(row.delivery_note_id),
    product_id: Number(row.product_id),
    quantity: Number(row.quantity),
    unit_price: roundMoney(numberOrNull(row.unit_price) ?? 0),
    tva_rate: numberOrNull(row.tva_rate),
    remise: clampPercent(row.remise),
  };
}

// The lines of the given notes in stored order, each priced against the invoice that bills it.
export async function priceDeliveryNoteLines(noteIds: number[], executor: Executor): Promise<PricedNoteLine[]> {
  const rows = await selectLines<SourceRow>(
    noteIds,
    `, n.id, dn.document_number AS delivery_note_number, p.id AS product_exists, p.name AS product_name,
       p.is_service, COALESCE(p.barcode_original, p.barcode) AS barcode`,
    "",
    executor,
  );
  return rows.map((row) => ({
    ...countedLine(row),
    id: Number(row.id),
    product_exists: row.product_exists !== null && row.product_exists !== undefined,
    delivery_note_number: String(row.delivery_note_number ?? ""),
    product_name: String(row.product_name ?? ""),
    is_service: Number(row.is_service) === 1,
    barcode: row.barcode === null || row.barcode === undefined ? null : String(row.barcode),
  }));
}

// A note line as an invoice bills it: the rate 19 where no source gives one, its total by the
// totals rule.
export function billedLineOf(line: Pick<PricedNoteLine, "product_id" | "quantity" | "unit_price" | "tva_rate" | "remise">): PricedLine {
  const priced = {
    product_id: line.product_id,
    quantity: line.quantity,
    unit_price: line.unit_price,
    tva_rate: line.tva_rate ?? FALLBACK_LINE_TVA,
    remise: line.remise,
  };
  return { ...priced, total: computeLineTotal(priced) };
}

// What the given notes bill, line by line, in stored order; lines whose article is gone are left
// out, as on the printed invoice.
export async function billedNoteLines(noteIds: number[], executor: Executor): Promise<PricedLine[]> {
  return (await priceDeliveryNoteLines(noteIds, executor)).filter((line) => line.product_exists).map(billedLineOf);
}

// Whether two sets of billed lines bill the same: the same articles, quantities, prices, rates and
// discounts, in any order.
export function sameBilledLines(a: PricedLine[], b: PricedLine[]): boolean {
  const keys = (lines: PricedLine[]) =>
    lines
      .map((line) => [line.product_id, line.quantity, toMillimes(line.unit_price), line.tva_rate, line.remise].join("|"))
      .sort()
      .join(" ");
  return keys(a) === keys(b);
}

// The value of each selected note, by note id: its lines as an invoice bills them, TVA rounded once
// over the note. A note without lines is absent.
export async function valueDeliveryNotes(notes: NoteSelection, executor: Executor): Promise<Map<number, NoteValue>> {
  // Lines whose article is gone are left out, as on the printed note and the invoice.
  const byNote = new Map<number, PricedLine[]>();
  for (const row of await selectLines<CountedRow>(notes, "", " AND p.id IS NOT NULL", executor)) {
    const line = countedLine(row);
    const lines = byNote.get(line.delivery_note_id) ?? [];
    lines.push(billedLineOf(line));
    byNote.set(line.delivery_note_id, lines);
  }
  const values = new Map<number, NoteValue>();
  for (const [noteId, lines] of byNote) {
    const totals = computeDocumentTotals(lines, { stamp: 0, mode: "document", givenLineTotals: true });
    values.set(noteId, { ht: totals.subtotal, tva: totals.tvaAmount, ttc: totals.totalAmount });
  }
  return values;
}
