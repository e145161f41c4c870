// What every report query and every report cell share: the period on a date column, the WHERE
// clause, an IN list of bound values, and the text of a cell on screen.
import { formatDate } from "../../data/dates";
import { formatAmount } from "../../data/money";
import type { ReportColumnType, ReportFilters, ReportValue } from "./catalogue";

// `column` is a column or SQL expression written in the code, never typed text. Both sides go
// through date(), so a stored date-time counts by its day and unreadable text fails the bound.
export function addDateRangeConditions(conditions: string[], params: unknown[], column: string, filters: ReportFilters): void {
  const from = (filters.dateFrom ?? "").trim();
  const to = (filters.dateTo ?? "").trim();
  if (from) {
    conditions.push(`date(${column}) >= date(?)`);
    params.push(from);
  }
  if (to) {
    conditions.push(`date(${column}) <= date(?)`);
    params.push(to);
  }
}

export function buildWhereClause(conditions: string[]): string {
  return conditions.length ? `WHERE ${conditions.join(" AND ")}` : "";
}

export function addInListCondition(conditions: string[], params: unknown[], column: string, values: readonly unknown[]): void {
  if (!values.length) return;
  conditions.push(`${column} IN (${values.map(() => "?").join(", ")})`);
  params.push(...values);
}

export function reportCellText(value: ReportValue | undefined, type: ReportColumnType): string {
  if (value === null || value === undefined || value === "") return value === "" && type === "text" ? "" : "—";
  if (type === "currency") return formatAmount(Number(value));
  if (type === "date") return formatDate(String(value));
  return String(value);
}
