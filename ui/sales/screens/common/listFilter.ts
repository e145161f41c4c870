// The in-memory filter of the sales list pages (quotations, orders, delivery notes, invoices, credit
// notes) and the sum of their footer.
//
// Use: `filterDocuments(rows, { search, status, from, to }, (row) => ({ number, name, status, date }))`
// where the accessor names the row's document number, client name, the status the filter compares
// (stored or displayed) and its date. `status` "all" keeps every status; `from` and `to` are
// "YYYY-MM-DD" or "" and compare the first ten characters of the date, both ends included.
import { ALL_STATUSES, emptyDocumentFilters, type DocumentFilters } from "../../../data/documentFilters";
import { roundMoney } from "../../../data/money";

export { ALL_STATUSES, emptyDocumentFilters };

export type { DocumentFilters };

export interface FilterFields {
  number: unknown;
  name: unknown;
  status: unknown;
  date: unknown;
}

const lowerText = (value: unknown) => (value === null || value === undefined ? "" : String(value)).toLowerCase();

interface SearchTexts {
  numbers: string[];
  names: string[];
}

// The lower-cased number and name of each row, made once per list of rows (a list's rows stay as
// they were read; a reload gives a new list): a key typed in the search box then compares texts
// rather than lower-casing tens of thousands of them again.
const searchTexts = new WeakMap<object, SearchTexts>();

// Makes the search texts of `rows` now, when nothing waits (once the list is painted), so that the
// first key typed finds them ready.
export function prepareDocumentSearch<T>(rows: T[], fieldsOf: (row: T) => FilterFields): SearchTexts {
  let texts = searchTexts.get(rows);
  if (!texts) {
    texts = { numbers: new Array<string>(rows.length), names: new Array<string>(rows.length) };
    for (let index = 0; index < rows.length; index++) {
      const fields = fieldsOf(rows[index]);
      texts.numbers[index] = lowerText(fields.number);
      texts.names[index] = lowerText(fields.name);
    }
    searchTexts.set(rows, texts);
  }
  return texts;
}

export function filterDocuments<T>(rows: T[], filters: DocumentFilters, fieldsOf: (row: T) => FilterFields): T[] {
  const needle = filters.search.toLowerCase();
  const texts = needle ? prepareDocumentSearch(rows, fieldsOf) : undefined;
  const byStatus = filters.status !== ALL_STATUSES;
  const byDate = Boolean(filters.from || filters.to);
  return rows.filter((row, index) => {
    if (texts && !texts.numbers[index].includes(needle) && !texts.names[index].includes(needle)) return false;
    if (!byStatus && !byDate) return true;
    const fields = fieldsOf(row);
    if (byStatus && String(fields.status ?? "") !== filters.status) return false;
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
