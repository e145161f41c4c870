// Shapes and small helpers shared by the sales services: the priced lines of quotations, orders and
// invoices, the client columns of the editors' headers, and the reading of caller amounts.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { roundMoney } from "../../data/money";
import { clampPercent, computeLineTotal, readNumber } from "./totals";

// A priced line as the editors hand it in (quotation, sales order and invoice lines).
export interface PricedLineInput {
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate?: number | null;
  remise?: number | null;
  // What the editor showed; the service computes its own.
  total?: number;
}

// The same line as stored: amounts rounded to three decimals on entry, remise 0 when absent.
export interface PricedLine {
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  total: number;
}

// Checks and rounds a line on entry: an article id, a quantity above 0 and a price of 0 or more, all
// readable; the discount held within 0..100, the rate kept as typed (`defaultTva` when absent or not
// a number: the editors let a rate outside 0..100 through), the unit price rounded and the line
// total computed here from them, whatever total the caller sent.
export function pricedLineOf(line: PricedLineInput, defaultTva = 0): PricedLine {
  const productId = positiveId(line.product_id);
  if (productId === null) throw new Error("Produit invalide sur une ligne.");
  const quantity = readNumber(line.quantity, NaN);
  if (!(quantity > 0)) throw new Error("Quantité invalide sur une ligne.");
  const unitPrice = readNumber(line.unit_price, NaN);
  if (!(unitPrice >= 0)) throw new Error("Prix unitaire invalide sur une ligne.");
  const priced = {
    product_id: productId,
    quantity,
    unit_price: roundMoney(unitPrice),
    tva_rate: readNumber(line.tva_rate, defaultTva),
    remise: clampPercent(line.remise),
  };
  return { ...priced, total: computeLineTotal(priced) };
}

// The client columns every editor's header carries beside the document's own.
export const HEADER_CLIENT_COLUMNS = "c.id AS c_id, c.nom, c.societe, c.ville, c.pays, c.num_tel, c.email";

export type LineTable = "quotation_items" | "sales_order_items" | "invoice_items";
type ParentColumn = "quotation_id" | "sales_order_id" | "invoice_id";

const parentColumns: Record<LineTable, ParentColumn> = {
  quotation_items: "quotation_id",
  sales_order_items: "sales_order_id",
  invoice_items: "invoice_id",
};

// Every table of document lines, with the column naming the line's document.
const lineParents = {
  ...parentColumns,
  delivery_note_items: "delivery_note_id",
  credit_note_items: "credit_note_id",
} as const;

export type LineSetTable = keyof typeof lineParents;

// Inserts lines of one document in the given order, in one statement whatever their number: an
// INSERT … SELECT over the JSON array of the rows (each the values of `columns`, in that order),
// read in list order, so the new ids follow it. The column names are fixed text of the callers.
export async function insertLineSet(
  table: LineSetTable,
  parentId: number,
  columns: readonly string[],
  rows: readonly unknown[][],
  executor: Executor,
): Promise<void> {
  if (rows.length === 0) return;
  const fields = columns.map((_column, at) => `json_extract(value, '$[${at}]')`);
  await executor.execute(
    `INSERT INTO ${table} (${lineParents[table]}, ${columns.join(", ")}) SELECT ?, ${fields.join(", ")} FROM json_each(?) ORDER BY key`,
    [parentId, JSON.stringify(rows)],
  );
}

const PRICED_COLUMNS = ["product_id", "quantity", "unit_price", "tva_rate", "remise", "total"] as const;

// Inserts the priced lines in the given order, in one statement.
export async function insertPricedLines(
  table: LineTable,
  parentId: number,
  lines: PricedLine[],
  executor: Executor,
): Promise<void> {
  const rows = lines.map((line) => PRICED_COLUMNS.map((column) => line[column]));
  await insertLineSet(table, parentId, PRICED_COLUMNS, rows, executor);
}

// The lines of a document with the article name, in stored order.
export function selectLinesWithNames<T>(table: LineTable, parentId: number, executor: Executor): Promise<T[]> {
  return executor.select<T>(
    `SELECT l.*, p.name AS product_name FROM ${table} l LEFT JOIN products p ON p.id = l.product_id ` +
      `WHERE l.${parentColumns[table]} = ? ORDER BY l.id ASC`,
    [parentId],
  );
}

// One line per article of a quotation or sales order: the quantities summed, the unit prices
// averaged, by article name.
export interface ArticleLineSum {
  product_id: number;
  product_name: string;
  quantity: number;
  unit_price: number;
}

export async function selectLinesByArticle(
  table: "quotation_items" | "sales_order_items",
  parentId: number,
  executor: Executor,
): Promise<ArticleLineSum[]> {
  const rows = await executor.select<ArticleLineSum>(
    `SELECT l.product_id, p.name AS product_name, SUM(l.quantity) AS quantity, AVG(l.unit_price) AS unit_price ` +
      `FROM ${table} l LEFT JOIN products p ON p.id = l.product_id WHERE l.${parentColumns[table]} = ? ` +
      "GROUP BY l.product_id ORDER BY l.product_id ASC",
    [parentId],
  );
  return sortByNames(rows, (row) => row.product_name).map((row) => ({
    product_id: Number(row.product_id),
    product_name: String(row.product_name ?? ""),
    quantity: Number(row.quantity),
    unit_price: Number(row.unit_price ?? 0),
  }));
}

// A positive whole id, or null.
export function positiveId(value: unknown): number | null {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? NaN : Number(value);
  return Number.isFinite(n) && n > 0 ? n : null;
}
