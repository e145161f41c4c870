// Small conversions shared by the treasury services.
import { roundMoney } from "../data/money";

// An optional text as stored: absent, null and empty text become NULL.
export function optionalText(value: string | null | undefined): string | null {
  return value === undefined || value === null || value === "" ? null : value;
}

// An optional row id as stored: absent, null, empty text and non-positive values become NULL.
export function optionalId(value: number | string | null | undefined): number | null {
  if (value === undefined || value === null || value === "") return null;
  const id = Number(value);
  return Number.isInteger(id) && id > 0 ? id : null;
}

// The amount to three decimals, or null when it is not a number above 0.
export function positiveAmount(value: unknown): number | null {
  const n = typeof value === "number" ? value : Number(value);
  if (!Number.isFinite(n)) return null;
  const amount = roundMoney(n);
  return amount > 0 ? amount : null;
}

// The message of a failure, whether the host sent bare text or a service threw an Error.
export function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export const TOLERANCE = 0.001;

// Whether `value` is above `bound` by more than the 0.001 tolerance, judged on the rounded
// difference so that binary noise in either side cannot tip the comparison.
export function exceeds(value: number, bound: number): boolean {
  return roundMoney(value - bound) > TOLERANCE;
}
