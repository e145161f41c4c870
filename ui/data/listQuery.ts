// A list that grows with the books, read from SQL a window at a time. A list names its rows once,
// as a select whose named columns (the derived ones included: what is paid on an invoice, a status
// from it) are then filtered, ordered and summed by name; from it come the three reads a list page
// makes: its summary (how many rows its criteria keep, and the totals its footer shows, over every
// such row), the rows from a position, and the few rows that hold its widest values, by which the
// table sets its columns' widths. The matching rules here are those the pages applied in memory:
// "contains, ignoring case" as the page lower-cases (the host's `text_lower`, the same whatever the
// locale), a search text matching itself (`instr`, no wildcard), dates compared on their first ten
// characters.
import type { Executor } from "./database";
import { getDatabase } from "./handles";

/** A piece of SQL with the values of its "?" in order. */
export interface SqlCondition {
  sql: string;
  params: unknown[];
}

/** What a list's criteria keep: how many rows, and the figures its footer shows. */
export interface ListSummary<F> {
  count: number;
  figures: F;
}

/** A row with its place in the list (0 for the first). */
export interface PlacedRow<R> {
  position: number;
  row: R;
}

export interface ListSource<R, F = undefined> {
  summary(): Promise<ListSummary<F>>;
  /** At most `limit` rows from `offset`, in the list's order. */
  rows(offset: number, limit: number): Promise<R[]>;
  /** The rows that hold the widest values of the list's columns, for measuring them. */
  widest(): Promise<R[]>;
}

export interface ListQuery<R, F> {
  /** Common table expressions the select uses, without "WITH", and the values of their "?". */
  with?: string;
  withParams?: unknown[];
  /** The select naming every column the list filters, orders, sums or shows (no "?" in it). */
  select: string;
  /** The criteria, over the select's column names; null keeps every row. */
  where: SqlCondition | null;
  /** A total order over the select's column names, e.g. "created_at DESC, id DESC". */
  order: string;
  /** The footer's figures: aggregate expressions over the column names, and their reading. */
  figures?: { columns: string; read: (row: Record<string, unknown>) => F };
  /** Measures whose largest value makes a column widest ("length(client_name)", "ABS(total_amount)"):
   *  the rows that hold them are read for the columns' widths. Each is found by the row's `key`. */
  widths?: string[];
  /** In place of `widths`, for a list that grows large: a select of one column, the `key` of each
   *  row that holds a widest value, found in the list's own tables whatever the criteria, through
   *  their indexes or a single pass. Of those, the rows the list shows are measured. */
  widestKeys?: string;
  /** The column that tells one row from another; "id" by default. */
  key?: string;
  /** Turns a selected record into the list's row; the record itself by default. */
  row?: (record: Record<string, unknown>) => R;
}

/** Every condition of `parts` that is not null, joined by AND; null when none is left. */
export function allOf(...parts: (SqlCondition | null | undefined)[]): SqlCondition | null {
  const kept = parts.filter((part): part is SqlCondition => Boolean(part));
  if (kept.length === 0) return null;
  return { sql: kept.map((part) => `(${part.sql})`).join(" AND "), params: kept.flatMap((part) => part.params) };
}

/** Any condition of `parts` that is not null, joined by OR; null when none is left. */
export function anyOf(...parts: (SqlCondition | null | undefined)[]): SqlCondition | null {
  const kept = parts.filter((part): part is SqlCondition => Boolean(part));
  if (kept.length === 0) return null;
  return { sql: kept.map((part) => `(${part.sql})`).join(" OR "), params: kept.flatMap((part) => part.params) };
}

/** `expression` as the text the page lower-cases: a missing value is "". */
export function loweredTextSql(expression: string): string {
  return `text_lower(COALESCE(CAST(${expression} AS TEXT), ''))`;
}

/** One of `expressions` holds `text`, ignoring case as the page does; null for an empty text. */
export function containsText(expressions: readonly string[], text: string): SqlCondition | null {
  if (text === "") return null;
  return anyOf(...expressions.map((expression) => ({ sql: `instr(${loweredTextSql(expression)}, text_lower(?)) > 0`, params: [text] })));
}

/** The first ten characters of a date column, "" when missing: what a day filter compares. */
export function daySql(expression: string): string {
  return `COALESCE(substr(CAST(${expression} AS TEXT), 1, 10), '')`;
}

/** The day of `expression` within `from` and `to` (each "YYYY-MM-DD", or "" for no bound). */
export function dayWithin(expression: string, from: string, to: string): SqlCondition | null {
  return allOf(from ? { sql: `${daySql(expression)} >= ?`, params: [from] } : null, to ? { sql: `${daySql(expression)} <= ?`, params: [to] } : null);
}

/** The text of `expression` equals `value` (as the page compares `String(value ?? "")`). */
export function textEquals(expression: string, value: string): SqlCondition {
  return { sql: `COALESCE(CAST(${expression} AS TEXT), '') = ?`, params: [value] };
}


/** The reverse of a total order over column names ("created_at DESC, id DESC" → "created_at ASC,
 *  id ASC"): each term's direction flipped, and with it where its missing values sort. */
export function reversedOrder(order: string): string {
  const terms: string[] = [];
  let depth = 0;
  let start = 0;
  for (let index = 0; index <= order.length; index++) {
    const character = order[index];
    if (character === "(") depth++;
    else if (character === ")") depth--;
    else if ((character === "," && depth === 0) || index === order.length) {
      terms.push(order.slice(start, index).trim());
      start = index + 1;
    }
  }
  const flipped = { ASC: "DESC", DESC: "ASC", FIRST: "LAST", LAST: "FIRST" } as const;
  return terms
    .map((term) => {
      const [, expression, direction = "ASC", nulls] = /^(.*?)(?:\s+(ASC|DESC))?(?:\s+NULLS\s+(FIRST|LAST))?$/is.exec(term) ?? [];
      const turned = `${expression} ${flipped[direction.toUpperCase() as "ASC" | "DESC"]}`;
      return nulls ? `${turned} NULLS ${flipped[nulls.toUpperCase() as "FIRST" | "LAST"]}` : turned;
    })
    .join(", ");
}

export function listSource<R, F = undefined>(query: ListQuery<R, F>, executor: Executor = getDatabase()): ListSource<R, F> {
  const prefix = query.with ? `WITH ${query.with} ` : "";
  const filtered = `FROM (${query.select}) AS listed${query.where ? ` WHERE ${query.where.sql}` : ""}`;
  const withParams = query.withParams ?? [];
  const whereParams = [...withParams, ...(query.where?.params ?? [])];
  const rowOf = query.row ?? ((record: Record<string, unknown>) => record as R);
  const read = async (order: string, offset: number, limit: number) =>
    (await executor.select<Record<string, unknown>>(`${prefix}SELECT * ${filtered} ORDER BY ${order} LIMIT ? OFFSET ?`, [...whereParams, limit, offset])).map(rowOf);
  // The count of the latest summary: rows past the middle are read from the list's end, in the
  // reverse order, so that the engine steps over fewer rows. A summary under way is waited for,
  // so that a list read again after a change counts from its new length.
  let counted: Promise<number> | null = null;
  return {
    async summary() {
      const figures = query.figures ? `, ${query.figures.columns}` : "";
      const answered = executor.select<Record<string, unknown>>(`${prefix}SELECT COUNT(*) AS list_count${figures} ${filtered}`, whereParams);
      counted = answered.then(
        ([answer]) => Number(answer?.list_count ?? 0),
        () => -1,
      );
      const [answer] = await answered;
      return {
        count: Number(answer?.list_count ?? 0),
        figures: query.figures ? query.figures.read(answer ?? {}) : (undefined as F),
      };
    },
    async rows(offset, limit) {
      const count = counted && offset > 0 ? await counted : -1;
      const end = Math.min(count, offset + limit);
      if (offset <= count / 2 || end <= offset) return read(query.order, offset, limit);
      return (await read(reversedOrder(query.order), count - end, end - offset)).reverse();
    },
    async widest() {
      const key = query.key ?? "id";
      if (query.widestKeys) {
        const records = await executor.select<Record<string, unknown>>(
          `${prefix}SELECT * FROM (${query.select}) AS listed WHERE ${key} IN (${query.widestKeys})${query.where ? ` AND (${query.where.sql})` : ""}`,
          whereParams,
        );
        return records.map(rowOf);
      }
      if (!query.widths?.length) return [];
      const arm = (measure: string) =>
        `SELECT * FROM (SELECT * FROM (${query.select}) AS listed WHERE ${key} = (SELECT ${key} ${filtered} ORDER BY ${measure} DESC LIMIT 1))`;
      const records = await executor.select<Record<string, unknown>>(
        `${prefix}${query.widths.map(arm).join(" UNION ALL ")}`,
        [...withParams, ...query.widths.flatMap(() => query.where?.params ?? [])],
      );
      return records.map(rowOf);
    },
  };
}
