// The day and month controls of the presence page.
import { toLocalIsoDate } from "../../data/dates";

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

// The year the field names, when it holds four digits from 1000 to 9999; else null ("0999").
export function fieldYear(text: string): string | null {
  return /^[1-9]\d{3}$/.test(text) ? text : null;
}

// A month number ("01".."12") combined with the field's year, or the year of the month shown.
export function chooseMonth(monthNumber: string, yearText: string, shownMonth: string): string {
  return `${fieldYear(yearText) ?? shownMonth.slice(0, 4)}-${monthNumber}`;
}
