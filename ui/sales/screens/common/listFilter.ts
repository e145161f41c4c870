// The in-memory filter of the sales list pages (quotations, orders, delivery notes, invoices, credit
// notes) and the sum of their footer.
//
// Use: `filterDocuments(rows, { search, status, from, to }, (row) => ({ number, name, status, date }))`
// where the accessor names the row's document number, client name, the status the filter compares
// (stored or displayed) and its date. `status` "all" keeps every status; `from` and `to` are
// "YYYY-MM-DD" or "" and compare the first ten characters of the date, both ends included.
import { roundMoney } from "../../../data/money";

export interface DocumentFilters {
  search: string;
  status: string;
  from: string;
  to: string;
}

export interface FilterFields {
  number: unknown;
  name: unknown;
  status: unknown;
  date: unknown;
}

export const ALL_STATUSES = "all";

export function emptyDocumentFilters(): DocumentFilters {
  return { search: "", status: ALL_STATUSES, from: "", to: "" };
}

const lowerText = (value: unknown) => (value === null || value === undefined ? "" : String(value)).toLowerCase();

export function filterDocuments<T>(rows: T[], filters: DocumentFilters, fieldsOf: (row: T) => FilterFields): T[] {
  const needle = filters.search.toLowerCase();
  return rows.filter((row) => {
    const fields = fieldsOf(row);
    if (needle && !lowerText(fields.number).includes(needle) && !lowerText(fields.name).includes(needle)) return false;
    if (filters.status !== ALL_STATUSES && String(fields.status ?? "") !== filters.status) return false;
    const day = String(fields.date ?? "").slice(0, 10);
    if (filters.from && day < filters.from) return false;
    if (filters.to && day > filters.to) return false;
    return true;
  });
}

// The footer's total: the rows' amounts summed and rounded to three decimals.
export function sumAmounts<T>(rows: T[], amountOf: (row: T) => unknown): number {
  return roundMoney(rows.reduce((sum, row) => sum + (Number(amountOf(row)) || 0), 0));
}
