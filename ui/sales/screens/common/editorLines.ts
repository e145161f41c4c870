// The priced lines of a sales editor (quotation, sales order, delivery note, invoice) while it is
// open: the entry row "Ajouter un article" as typed text, the line it makes, a stored line rebuilt for
// editing, what is sent to a service, and the totals shown.
//
// Use: keep a `LineEntry` in state (`newLineEntry(defaultTva)`), give it the picked article with
// `entryWithArticle`, and on "Ajouter" call `lineFromEntry`: append its `line`, or alert its `refusal`,
// then reset the row with `entryAfterAdd`. Lines read back from the database go through
// `editorLineFromStored`; `lineInputs` gives the items a create or update service takes;
// `editorTotals` the figures of the totals box and the TTC a new document stores.
import { readTypedAmount, readTypedNumber, typedNumberRefusal } from "../../../data/typedNumber";
import type { PricedLineInput } from "../../services/documentLines";
import { clampPercent, computeDocumentTotals, computeLineTotal, type DocumentTotals, type TvaRoundingMode } from "../../services/totals";

export interface EditorLine {
  product_id: number;
  product_name: string;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  total: number;
  // Set by editors that tell services apart (delivery notes); services never move stock.
  is_service?: boolean;
}

// The article an entry row holds: what the line needs of an `ArticleRecord`.
export interface EntryArticle {
  id: number;
  name: string;
  sell_price?: number | null;
  is_service?: boolean | number | null;
}

// The entry row's fields as typed (an emptied field is "").
export interface LineEntry {
  article: EntryArticle | null;
  quantity: string;
  unitPrice: string;
  remise: string;
  tvaRate: string;
}

export const ADD_LINE_REFUSAL = "Veuillez sélectionner un article et une quantité valide";

export function newLineEntry(defaultTva: number): LineEntry {
  return { article: null, quantity: "1", unitPrice: "0", remise: "0", tvaRate: String(defaultTva) };
}

// The picked article, with its sale price as the unit price (0 when it has none).
export function entryWithArticle(entry: LineEntry, article: EntryArticle): LineEntry {
  const price = Number(article.sell_price);
  return { ...entry, article, unitPrice: String(Number.isFinite(price) ? price : 0) };
}

// The row after a line was added: quantity back to 1 and remise to 0, the rest kept.
export function entryAfterAdd(entry: LineEntry): LineEntry {
  return { ...entry, quantity: "1", remise: "0" };
}

// The row's fields read negatives as numbers, for the line's own rules (a quantity above 0, the
// remise held within 0..100) to judge them.
const SIGNED = { negative: true };

// A number field of the row, read by `read` (the price to the millime): empty gives `fallback`; a
// text the typed-number rule refuses gives that refusal, named after its field, so that nothing is
// added.
function entryNumber(text: string, label: string, fallback: number, read = readTypedNumber): number | { refusal: string } {
  const refusal = typedNumberRefusal(text, SIGNED);
  if (refusal !== null) return { refusal: `${label} : ${refusal}` };
  return read(text, SIGNED) ?? fallback;
}

function pricedLine(base: Omit<EditorLine, "total" | "remise"> & { remise: unknown }): EditorLine {
  const remise = clampPercent(base.remise);
  const line = { ...base, remise };
  return { ...line, total: computeLineTotal(line) };
}

// The line the entry row makes, or the refusal to alert. The quantity must be a whole number above
// 0 ("2,5" is refused, not read as 2 or 25). An emptied unit price counts as 0; the remise is held
// within 0..100, the TVA rate is used as typed (empty: 0).
export function lineFromEntry(entry: LineEntry): { line: EditorLine } | { refusal: string } {
  const quantity = readTypedNumber(entry.quantity, SIGNED);
  if (!entry.article || quantity === null || !Number.isInteger(quantity) || quantity <= 0) return { refusal: ADD_LINE_REFUSAL };
  const unitPrice = entryNumber(entry.unitPrice, "Prix unitaire (TND)", 0, readTypedAmount);
  if (typeof unitPrice !== "number") return unitPrice;
  const remise = entryNumber(entry.remise, "Remise %", 0);
  if (typeof remise !== "number") return remise;
  const tvaRate = entryNumber(entry.tvaRate, "TVA %", 0);
  if (typeof tvaRate !== "number") return tvaRate;
  const service = entry.article.is_service;
  return {
    line: pricedLine({
      ...(service === undefined || service === null ? {} : { is_service: Number(service) === 1 || service === true }),
      product_id: entry.article.id,
      product_name: entry.article.name,
      quantity,
      unit_price: unitPrice,
      tva_rate: tvaRate,
      remise,
    }),
  };
}

// A stored line (with `product_name` from its article) as the editor holds it: remise clamped, the
// rate as stored, the total recomputed (the stored total is not used).
export function editorLineFromStored(row: Record<string, unknown>): EditorLine {
  return pricedLine({
    product_id: Number(row.product_id),
    product_name: String(row.product_name ?? ""),
    quantity: Number(row.quantity),
    unit_price: Number(row.unit_price),
    tva_rate: Number(row.tva_rate ?? 0),
    remise: row.remise,
  });
}

// The items a create or update service takes, in table order.
export function lineInputs(lines: EditorLine[]): PricedLineInput[] {
  return lines.map(({ product_id, quantity, unit_price, tva_rate, remise, total }) => ({
    product_id,
    quantity,
    unit_price,
    tva_rate,
    remise,
    total,
  }));
}

export interface EditorTotalsOptions {
  // "document": TVA rounded once (quotations, orders); "line": per line (invoices, delivery notes).
  mode: TvaRoundingMode;
  // The stamp duty added to the TTC; 0 for documents that carry none.
  stamp: number;
}

// The figures of the totals box, from the line totals the editor shows.
export function editorTotals(lines: EditorLine[], options: EditorTotalsOptions): DocumentTotals {
  return computeDocumentTotals(lines, { stamp: options.stamp, mode: options.mode, givenLineTotals: true });
}
