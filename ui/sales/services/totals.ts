// The totals rule of every sales document: line totals, HT, TVA, stamp duty, TTC and the TVA/HT
// ratio stored on invoices and credit notes. TVA is rounded either once for the whole document or
// line by line; each caller picks the mode of its place, and the two can differ by a few thousandths.
import { roundMoney } from "../../data/money";

// Stamp duty added to the total of every quotation, sales order and customer invoice.
export const TIMBRE_FISCAL_AMOUNT = 1;

export type TvaRoundingMode = "document" | "line";

export interface TotalsLine {
  quantity: unknown;
  unit_price?: unknown;
  remise?: unknown;
  tva_rate?: unknown;
  total?: unknown;
}

export interface TotalsOptions {
  stamp: number;
  mode: TvaRoundingMode;
  // Take each line's `total` as given instead of recomputing it from price and discount.
  givenLineTotals?: boolean;
}

export interface DocumentTotals {
  lineTotals: number[];
  // Per-line TVA in line mode; the unrounded products in document mode.
  lineTvas: number[];
  subtotal: number;
  tvaAmount: number;
  timbreFiscal: number;
  totalAmount: number;
  // TVA / HT, unrounded; 0 when HT is 0.
  tvaRatio: number;
}

function numberOr(value: unknown, fallback: number): number {
  if (value === null || value === undefined || value === "") return fallback;
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : fallback;
}

// A percentage held within 0 to 100; missing or not a number counts as 0.
export function clampPercent(value: unknown): number {
  return Math.min(100, Math.max(0, numberOr(value, 0)));
}

// A number as callers hand it in; missing or not a number counts as `fallback`.
export function readNumber(value: unknown, fallback = 0): number {
  return numberOr(value, fallback);
}

// roundMoney(quantity × unit price × (1 − discount / 100)), the discount clamped to 0..100.
export function computeLineTotal(line: TotalsLine): number {
  const net = numberOr(line.unit_price, 0) * (1 - clampPercent(line.remise) / 100);
  return roundMoney(numberOr(line.quantity, 0) * net);
}

// The stamp an existing invoice keeps: its stored value, 1 when the column is empty.
export function storedStamp(value: unknown): number {
  return value === null || value === undefined || value === "" ? TIMBRE_FISCAL_AMOUNT : numberOr(value, TIMBRE_FISCAL_AMOUNT);
}

export function computeDocumentTotals(lines: TotalsLine[], options: TotalsOptions): DocumentTotals {
  const lineTotals = lines.map((line) => (options.givenLineTotals ? roundMoney(line.total) : computeLineTotal(line)));
  const rawTvas = lines.map((line, i) => (lineTotals[i] * numberOr(line.tva_rate, 0)) / 100);
  const lineTvas = options.mode === "line" ? rawTvas.map((tva) => roundMoney(tva)) : rawTvas;
  const subtotal = roundMoney(lineTotals.reduce((sum, total) => sum + total, 0));
  const tvaAmount = roundMoney(lineTvas.reduce((sum, tva) => sum + tva, 0));
  const timbreFiscal = options.stamp;
  const totalAmount = roundMoney(subtotal + tvaAmount + timbreFiscal);
  const tvaRatio = subtotal > 0 ? tvaAmount / subtotal : 0;
  return { lineTotals, lineTvas, subtotal, tvaAmount, timbreFiscal, totalAmount, tvaRatio };
}
