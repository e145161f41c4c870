// The day and month controls of the presence page.
import { readTypedYear, toLocalIsoDate } from "../../data/dates";

// The calendar day `delta` days away. The day is taken at 12:00 local time, so a change of
// daylight-saving time (a 23- or 25-hour day) never skips or repeats a day.
export function shiftDay(date: string, delta: number): string {
  const [year, month, day] = date.split("-").map(Number);
  const noon = new Date(2000, 0, 1, 12);
  noon.setFullYear(year, month - 1, day + delta);
  return toLocalIsoDate(noon);
}

// "YYYY-MM" of the local month of `date`.
export function monthKeyOf(date: Date = new Date()): string {
  return toLocalIsoDate(date).slice(0, 7);
}

// What the year field keeps of a keystroke: digits only, four at most.
export function yearFieldText(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, 4);
}

// The year the field names while it is typed in: four digits naming a year by the date rule
// (1900 to 2099); else null ("0999", "26").
export function fieldYear(text: string): string | null {
  if (text.length !== 4) return null;
  const typed = readTypedYear(text);
  return typed !== null && "year" in typed ? String(typed.year) : null;
}

// The month shown once the year field is left with `text`: the field's year by the date rule
// ("26" is 2026), or the month shown kept, with the reason when the text names a year outside the
// rule's years ("026", "1899").
export function leaveYearField(text: string, shownMonth: string): { month: string; refusal: string | null } {
  const typed = readTypedYear(text);
  if (typed === null) return { month: shownMonth, refusal: null };
  if ("refusal" in typed) return { month: shownMonth, refusal: typed.refusal };
  return { month: `${typed.year}-${shownMonth.slice(5, 7)}`, refusal: null };
}

// A month number ("01".."12") combined with the field's year, or the year of the month shown.
export function chooseMonth(monthNumber: string, yearText: string, shownMonth: string): string {
  return `${fieldYear(yearText) ?? shownMonth.slice(0, 4)}-${monthNumber}`;
}
