// Stored dates and their display. Calendar dates are stored as "YYYY-MM-DD" of the local day;
// date-time text without a zone (SQLite CURRENT_TIMESTAMP, created_at columns) is UTC.
// Nothing here hands a date string to the engine's own parser.
import { parseISO } from "date-fns";

const pad2 = (n: number) => String(n).padStart(2, "0");

// "YYYY-MM-DD" of the local calendar day of `date` (now by default).
export function toLocalIsoDate(date: Date = new Date()): string {
  return `${String(date.getFullYear()).padStart(4, "0")}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const LEADING_DATE_BLANK = /^(\d{4}-\d{2}-\d{2}) (?=\S)/;
// Groups 1-7: year, month, day, hours, minutes, seconds, fraction; 8: "Z"; 9-11: sign, hh, mm.
const ZONED_DATE_TIME =
  /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(?:([Zz])|([+-])(\d{2}):?(\d{2}))?$/;
const LEADING_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?/;
const ENDS_WITH_ZONE = /(?:[Zz]|[+-]\d{2}:?\d{2})$/;

function validDate(date: Date): Date | null {
  return Number.isNaN(date.getTime()) ? null : date;
}

// Local midnight of a calendar day; null when the day does not exist (2024-02-30).
function localCalendarDay(year: number, month: number, day: number): Date | null {
  const date = new Date(year, month - 1, day);
  date.setFullYear(year); // years 0..99 would otherwise be read as 1900..1999
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : null;
}

// The instant of the matched wall-clock time in a zone `offsetMinutes` ahead of UTC.
function instantOf(match: RegExpExecArray, offsetMinutes: number): Date | null {
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map((part) => Number(part ?? 0));
  const millis = match[7] ? Math.floor(Number(`0.${match[7]}`) * 1000) : 0;
  if (hour > 23 || minute > 59 || second > 59) return null;
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  if (date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  date.setUTCHours(hour, minute, second, millis);
  return validDate(new Date(date.getTime() - offsetMinutes * 60_000));
}

// Reads stored date text: a bare calendar date as local midnight of that day, a date-time with a
// zone in that zone, a date-time without one as UTC; anything else through an ISO 8601 reader.
// Answers null for empty or unreadable text.
export function parseStoredDate(value: string | null | undefined): Date | null {
  const text = (value ?? "").trim();
  if (!text) return null;
  const calendar = CALENDAR_DATE.exec(text);
  if (calendar) return localCalendarDay(Number(calendar[1]), Number(calendar[2]), Number(calendar[3]));

  const normalized = text.includes("T") ? text : text.replace(LEADING_DATE_BLANK, "$1T");
  const zoned = ZONED_DATE_TIME.exec(normalized);
  if (zoned) {
    const offset = zoned[9] ? (zoned[9] === "-" ? -1 : 1) * (Number(zoned[10]) * 60 + Number(zoned[11])) : 0;
    return instantOf(zoned, offset);
  }
  const leading = ENDS_WITH_ZONE.test(normalized) ? null : LEADING_DATE_TIME.exec(normalized);
  if (leading) return instantOf(leading, 0);
  return validDate(parseISO(normalized));
}

// The same reader under the name the date picker and report cells use.
export const toDate = parseStoredDate;

export type DateInput = Date | string | null | undefined;

function toDisplayDate(value: DateInput): Date | null {
  if (value instanceof Date) return validDate(value);
  return parseStoredDate(value);
}

// dd/mm/yyyy of the local day; "—" for nothing, empty or unreadable input.
export function formatDate(value: DateInput): string {
  const date = toDisplayDate(value);
  if (!date) return "—";
  return `${pad2(date.getDate())}/${pad2(date.getMonth() + 1)}/${String(date.getFullYear()).padStart(4, "0")}`;
}

// hh:mm of the local time on a 24-hour clock; "—" for nothing, empty or unreadable input.
export function formatTime(value: DateInput): string {
  const date = toDisplayDate(value);
  if (!date) return "—";
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

// "dd/mm/yyyy hh:mm"; "—" for nothing, empty or unreadable input.
export function formatDateTime(value: DateInput): string {
  const date = toDisplayDate(value);
  if (!date) return "—";
  return `${formatDate(date)} ${formatTime(date)}`;
}

// Whether a stored date falls between two days "YYYY-MM-DD", both included, an empty or missing
// end leaving that side open: its first ten characters, the day with or without a time after it,
// compared as text.
export function dayWithin(value: string | null | undefined, from: string | null | undefined, to: string | null | undefined): boolean {
  const day = (value ?? "").slice(0, 10);
  return (!from || day >= from) && (!to || day <= to);
}

// The years a date may be typed in (and the date picker browses), and why one outside them is
// refused.
export const FIRST_TYPED_YEAR = 1900;
export const LAST_TYPED_YEAR = 2099;
export const TYPED_YEAR_REFUSAL = "Année invalide : saisissez une année entre 1900 et 2099.";

const LEADING_YEAR = /^\s*([+-]?)(\d+)/;

// The year a user types for a date, read from its leading digits (blanks before them skipped,
// anything after them ignored): one or two digits are a year of this century ("26" is 2026), more
// are the year as written ("0026" is year 26, refused). Null when there is no year to read (no
// digits, 0 or a negative number); a refusal for a year before 1900 or after 2099.
export function readTypedYear(text: string): { year: number } | { refusal: string } | null {
  const match = LEADING_YEAR.exec(text);
  if (!match || match[1] === "-") return null;
  const written = Number(match[2]);
  if (written < 1) return null;
  const year = match[2].length <= 2 ? 2000 + written : written;
  return year >= FIRST_TYPED_YEAR && year <= LAST_TYPED_YEAR ? { year } : { refusal: TYPED_YEAR_REFUSAL };
}
