// The filters of the document lists (quotations, orders, delivery notes, invoices, credit notes):
// a search text, a status and a range of days, and the SQL rule that keeps the rows they name.
// The search text is contained, ignoring case as the page lower-cases it and not trimmed, in the
// document's number or its client's name; "all" keeps every status, another status keeps the rows
// whose text equals it; `from` and `to` ("YYYY-MM-DD" or "") compare the first ten characters of
// the date, both ends included.
import { clientNameContains } from "./clientName";
import { allOf, anyOf, containsText, dayWithin, textEquals, type SqlCondition } from "./listQuery";
import { amountOfMillimes, millimesSql } from "./money";

export interface DocumentFilters {
  search: string;
  status: string;
  from: string;
  to: string;
}

export const ALL_STATUSES = "all";

export function emptyDocumentFilters(): DocumentFilters {
  return { search: "", status: ALL_STATUSES, from: "", to: "" };
}

/** The columns of a list's select that the filters look at; the client's name is found by its id. */
export interface DocumentFilterColumns {
  number: string;
  clientId: string;
  status: string;
  date: string;
}

export function documentFilterCondition(filters: DocumentFilters, columns: DocumentFilterColumns): SqlCondition | null {
  return allOf(
    anyOf(containsText([columns.number], filters.search), clientNameContains(columns.clientId, filters.search)),
    filters.status === ALL_STATUSES ? null : textEquals(columns.status, filters.status),
    dayWithin(columns.date, filters.from, filters.to),
  );
}

/** The footer's total of a document list whose select names `total_amount`. */
export interface DocumentTotalFigures {
  total: number;
}

export const DOCUMENT_TOTAL_FIGURES = {
  columns: `SUM(${millimesSql("COALESCE(total_amount, 0)")}) AS total`,
  read: (row: Record<string, unknown>): DocumentTotalFigures => ({ total: amountOfMillimes(row.total) }),
};
