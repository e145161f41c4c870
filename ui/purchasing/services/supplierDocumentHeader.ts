// The header columns that the supplier document services (orders, receipts, invoices) write from
// their argument record, their common checks, and the list rules the order and receipt pages share.
// How to use: put `HEADER_COLUMN_LIST` and `HEADER_PLACEHOLDERS` (or `HEADER_ASSIGNMENTS`) into the
// statement and `headerValues(input)` into its values, in that order.
import type { Executor } from "../../data/database";
import { allOf, containsText, dayWithin, listSource, textEquals, type ListSource, type SqlCondition } from "../../data/listQuery";
import type { SupplierDocumentInput, SupplierDocumentLine } from "./supplierDocumentLines";

const HEADER_COLUMNS = ["document_number", "fournisseur_id", "date", "subtotal", "tva_rate", "tva_amount", "total_amount", "notes"];
export const HEADER_COLUMN_LIST = HEADER_COLUMNS.join(", ");
export const HEADER_PLACEHOLDERS = HEADER_COLUMNS.map(() => "?").join(", ");
export const HEADER_ASSIGNMENTS = HEADER_COLUMNS.map((column) => `${column} = ?`).join(", ");

/** The values of `HEADER_COLUMNS`: the trimmed reference, the effective rate, notes null when absent. */
export function headerValues(input: SupplierDocumentInput): unknown[] {
  return [
    input.document_number.trim(),
    input.fournisseur_id,
    input.date,
    input.subtotal,
    input.effective_tva_rate,
    input.tva_amount,
    input.total_amount,
    input.notes ?? null,
  ];
}

/** The common checks of a supplier document: a line first, then the reference. */
export function checkSupplierDocumentInput(
  input: SupplierDocumentInput,
  referenceMissing: string,
  linesMissing = "Ajoutez au moins une ligne article.",
): void {
  if (!input.lines || input.lines.length === 0) throw new Error(linesMissing);
  if (!(input.document_number ?? "").trim()) throw new Error(referenceMissing);
}

export interface SupplierDocumentFilters<S extends string> {
  search: string;
  /** "" for every status. */
  status: S | "";
  dateFrom: string;
  dateTo: string;
}

/**
 * What a list page keeps, in SQL over its select's columns `document_number`, `fournisseur_name`,
 * `date` and `statusColumn`: the search in the reference or the supplier name (ignoring case, as the
 * page lower-cases; trimmed where `trimmed`), the status, and the date bounds on the first ten
 * characters of the date, both inclusive.
 */
function supplierDocumentCondition<S extends string>(
  filters: SupplierDocumentFilters<S>,
  statusColumn: string,
  { trimmed }: { trimmed: boolean },
): SqlCondition | null {
  return allOf(
    containsText(["document_number", "fournisseur_name"], trimmed ? filters.search.trim() : filters.search),
    filters.status === "" ? null : textEquals(statusColumn, filters.status),
    dayWithin("date", filters.dateFrom, filters.dateTo),
  );
}

export const numberOrZero = (value: unknown): number => {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/** What an order or a receipt list row holds besides its status. */
export interface SupplierDocumentListRow {
  id: number;
  document_number: string;
  fournisseur_id: number;
  fournisseur_name: string | null;
  date: string;
  subtotal: number;
  tva_amount: number;
  total_amount: number;
  created_at: string | null;
}

/**
 * The order or receipt list read in windows from `select` (which names the columns of
 * `SupplierDocumentListRow` and the shown status as `statusColumn`): newest first, under the page's
 * filters, the search trimmed, the amounts read as numbers.
 */
export function supplierDocumentListSource<S extends string, R extends SupplierDocumentListRow>(
  select: string,
  statusColumn: string,
  filters: SupplierDocumentFilters<S>,
  db: Executor,
): ListSource<R> {
  return listSource<R>(
    {
      select,
      where: supplierDocumentCondition(filters, statusColumn, { trimmed: true }),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(fournisseur_name)", "ABS(total_amount)"],
      row: (record) => withNumericAmounts(record as unknown as R),
    },
    db,
  );
}

/** The row with its three amounts read as numbers (0 when absent or unreadable). */
export function withNumericAmounts<R extends { subtotal: unknown; tva_amount: unknown; total_amount: unknown }>(
  row: R,
): R & { subtotal: number; tva_amount: number; total_amount: number } {
  return { ...row, subtotal: numberOrZero(row.subtotal), tva_amount: numberOrZero(row.tva_amount), total_amount: numberOrZero(row.total_amount) };
}

/** An order or a receipt as its editor loads it. */
export interface SupplierDocumentForEdit {
  id: number;
  document_number: string;
  fournisseur_id: number;
  date: string;
  notes: string | null;
  items: SupplierDocumentLine[];
}
