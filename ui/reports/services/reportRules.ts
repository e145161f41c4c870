// Rules that several report builders share: the settlement of a remainder in SQL, the client code,
// and reading a stored amount.
import { millimesSql, TOLERANCE_MILLIMES } from "../../data/money";

// A remainder of at most one millime counts as settled. Compared in whole millimes, since the
// doubles 100.001 − 100.000 leave a hair above 0.001.
export function remainderSettledSql(total: string, paid: string): string {
  return `${millimesSql(total)} - ${millimesSql(paid)} <= ${TOLERANCE_MILLIMES}`;
}

export function remainderOpenSql(total: string, paid: string): string {
  return `${millimesSql(total)} - ${millimesSql(paid)} > ${TOLERANCE_MILLIMES}`;
}

// "Code client": the client id as text, empty when the row names no client.
export function clientCodeSql(column: string): string {
  return `COALESCE(CAST(${column} AS TEXT), '')`;
}

// The number a stored amount holds, missing or unreadable as 0, unrounded.
export function amountOf(value: unknown): number {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? 0 : Number(value);
  return Number.isFinite(n) ? n : 0;
}
