import { FIRST_TYPED_YEAR, LAST_TYPED_YEAR } from "../../data/dates";

export const MONTH_NAMES = [
  "Janvier",
  "Février",
  "Mars",
  "Avril",
  "Mai",
  "Juin",
  "Juillet",
  "Août",
  "Septembre",
  "Octobre",
  "Novembre",
  "Décembre",
] as const;

// The first day of a month, the year taken literally (Date's constructor would read 0–99 as 19xx).
export function firstOfMonth(year: number, monthIndex: number): Date {
  const date = new Date(2000, monthIndex, 1);
  date.setFullYear(year, monthIndex, 1);
  return date;
}

export function shiftMonth(date: Date, delta: number): Date {
  return firstOfMonth(date.getFullYear(), date.getMonth() + delta);
}

export function fourDigitYear(year: number): string {
  return String(year).padStart(4, "0");
}

// The picker browses the years a date may be typed in, and no other: the year buttons and keys
// stop at their ends, and the day grid neither shows nor reaches a day beyond them.
export const clampYear = (year: number) => Math.min(LAST_TYPED_YEAR, Math.max(FIRST_TYPED_YEAR, year));
export const FIRST_MONTH = firstOfMonth(FIRST_TYPED_YEAR, 0);
export const LAST_MONTH = firstOfMonth(LAST_TYPED_YEAR, 11);
const monthNumber = (date: Date) => date.getFullYear() * 12 + date.getMonth();
export const isFirstMonth = (date: Date) => monthNumber(date) <= monthNumber(FIRST_MONTH);
export const isLastMonth = (date: Date) => monthNumber(date) >= monthNumber(LAST_MONTH);
export const DAY_GRID_BOUNDS = { startMonth: FIRST_MONTH, endMonth: LAST_MONTH };
