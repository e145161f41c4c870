// Selects of the key of a row that holds one of a long list's widest values (the columns' widths are
// measured on those rows). Each walks an index on its measure from the largest value and stops at
// the first row, so that finding them costs the same on five years of books as on one month.
import { clientDisplayNameSqlOver } from "./clientName";

/** The id (as "key") of the row of `table` (alias t) with the largest `measure`, an expression over
 *  its columns, among those that meet `shown` (the rows the list shows, such as those of a client
 *  that exists): the walk from the largest stops at the first that does. */
export function largestKey(table: string, measure: string, shown = "1"): string {
  return `SELECT key FROM (SELECT t.id AS key FROM ${table} t WHERE ${shown} ORDER BY ${measure} DESC LIMIT 1)`;
}

/** The id (as "key") of a row of `table` (alias t) that meets `shown` and names, in `column`, the
 *  row of `owners` (alias o) with the largest `measure` among the rows so named: the owners are
 *  walked from the largest. */
export function keyOfLargestOwner(table: string, column: string, owners: string, measure: string, shown = "1"): string {
  const named = `FROM ${table} t WHERE t.${column} = o.id AND ${shown}`;
  return `SELECT key FROM (SELECT (SELECT t.id ${named} LIMIT 1) AS key FROM ${owners} o
    WHERE EXISTS (SELECT 1 ${named}) ORDER BY ${measure} DESC LIMIT 1)`;
}

/** A row of `table` whose client, named by `clientColumn`, has the longest display name. */
export function longestClientNameKey(table: string, clientColumn: string): string {
  return keyOfLargestOwner(table, clientColumn, "clients", `length(${clientDisplayNameSqlOver("o.")})`);
}

/** The row of alias t names a client that exists (a list leaves out the rows of a client removed). */
export const clientExists = (clientColumn: string) => `EXISTS (SELECT 1 FROM clients c WHERE c.id = t.${clientColumn})`;

/** The indexes on the measures those selects walk, as [table, expression]: the expressions are
 *  written as the selects write them, so that SQLite knows them for the same. */
export const WIDEST_VALUE_INDEXES: ReadonlyArray<readonly [string, string]> = [
  ["invoices", "length(document_number)"],
  ["invoices", "abs(total_amount)"],
  ["reglements", "abs(amount)"],
  ["reglements", "length(notes)"],
  ["sales_orders", "length(document_number)"],
  ["clients", `length(${clientDisplayNameSqlOver("")})`],
];
