// The header columns that the purchase order and goods receipt services write from their argument
// record, and the list rules their pages share. How to use: spread `HEADER_COLUMNS` into the
// statement and `headerValues(input)` into its values, in that order.
import type { SupplierDocumentInput } from "./supplierDocumentLines";

export const HEADER_COLUMNS = ["document_number", "fournisseur_id", "date", "subtotal", "tva_rate", "tva_amount", "total_amount", "notes"];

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

/** The common checks of an order or a receipt: a line first, then the reference. */
export function checkSupplierDocumentInput(input: SupplierDocumentInput, referenceMissing: string): void {
  if (!input.lines || input.lines.length === 0) throw new Error("Ajoutez au moins une ligne article.");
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
 * The rows a list page shows: the trimmed search in the reference or the supplier name (any case),
 * the status, and the date bounds on the first ten characters of the date, both inclusive.
 */
export function filterSupplierDocumentRows<S extends string, R extends { document_number: string; fournisseur_name: string | null; date: string | null }>(
  rows: readonly R[],
  filters: SupplierDocumentFilters<S>,
  statusOf: (row: R) => S,
): R[] {
  const needle = filters.search.trim().toLowerCase();
  return rows.filter((row) => {
    const day = String(row.date ?? "").slice(0, 10);
    return (
      (needle === "" ||
        String(row.document_number ?? "").toLowerCase().includes(needle) ||
        String(row.fournisseur_name ?? "").toLowerCase().includes(needle)) &&
      (filters.status === "" || statusOf(row) === filters.status) &&
      (!filters.dateFrom || day >= filters.dateFrom) &&
      (!filters.dateTo || day <= filters.dateTo)
    );
  });
}

export const numberOrZero = (value: unknown): number => {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
};
