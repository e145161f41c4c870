// Time stamps of dated stock movements. Stored text is UTC without a zone ("YYYY-MM-DDTHH:MM:SS");
// readers take it as UTC and show or filter it by its local day. A dated movement is therefore the
// chosen local day at the current local time of day, written in UTC, so that it reads back on the
// day the user picked, also just after local midnight.
import { parseStoredDate, toLocalIsoDate } from "../../data/dates";

const two = (n: number) => String(n).padStart(2, "0");

function parseLocalDate(date: string): { year: number; month: number; day: number } {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date ?? "");
  if (!match) throw new Error("La date du mouvement est invalide.");
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const check = new Date(year, month - 1, day);
  if (check.getFullYear() !== year || check.getMonth() !== month - 1 || check.getDate() !== day) {
    throw new Error("La date du mouvement est invalide.");
  }
  return { year, month, day };
}

function utcStamp(instant: Date): string {
  return (
    `${instant.getUTCFullYear()}-${two(instant.getUTCMonth() + 1)}-${two(instant.getUTCDate())}` +
    `T${two(instant.getUTCHours())}:${two(instant.getUTCMinutes())}:${two(instant.getUTCSeconds())}`
  );
}

/** Stamp of a movement dated by the user: the chosen local day at the current local time, in UTC. */
export function movementTimestampFromDate(date: string, now: Date = new Date()): string {
  const { year, month, day } = parseLocalDate(date);
  return utcStamp(new Date(year, month - 1, day, now.getHours(), now.getMinutes(), now.getSeconds()));
}

/** The local calendar day ("YYYY-MM-DD") on which a stored stamp falls; "" when unreadable. */
export function movementLocalDate(stamp: string | null | undefined): string {
  const instant = parseStoredDate(stamp);
  return instant ? toLocalIsoDate(instant) : "";
}

/**
 * Moves a stored stamp to another local day, keeping its local time of day (local midnight when the
 * stamp carries no time or cannot be read).
 */
export function restampMovementDate(stamp: string | null | undefined, date: string): string {
  const { year, month, day } = parseLocalDate(date);
  const instant = parseStoredDate(stamp);
  const hasTime = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/.test((stamp ?? "").trim());
  const [h, m, s] = instant && hasTime ? [instant.getHours(), instant.getMinutes(), instant.getSeconds()] : [0, 0, 0];
  return utcStamp(new Date(year, month - 1, day, h, m, s));
}
