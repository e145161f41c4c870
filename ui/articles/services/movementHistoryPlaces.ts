// Where a position of the movement history falls, found without reading the rows before it. The
// rows of the history's three lists are counted by the day of their time stamp, once per opening
// (a pass like the count's). The day that holds a position is counted again by a finer part of the
// stamp (hour, minute, second, the whole stamp), then a stamp shared by many rows by ranges of ids,
// until the part that holds it is small; that part's places (stamp and id, without the rows) are
// read in the history's order, and the one just before the position is the cursor its rows are read
// after. Every part is a run of consecutive rows of the history in each list and in their merge,
// since the history is ordered by stamp first and by id within a stamp.
import type { Executor } from "../../data/database";
import type { SqlCondition } from "../../data/listQuery";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { movementTimeKey, movementTimeSql } from "../../data/schema/stock";
import {
  compareHistoryPlaces,
  HISTORY_LISTS,
  historyListAlias,
  selectFromHistoryList,
  type MovementHistoryCursor,
  type MovementHistoryScope,
} from "./movementHistory";
import type { MovementSlice } from "./types";

// The rows whose stamp begins with `prefix`, its first `length` characters; the rows of one stamp
// (null: those without one); the rows of one stamp whose ids lie within a range.
type Part =
  | { kind: "prefix"; prefix: string; length: number }
  | { kind: "stamp"; key: string | null }
  | { kind: "ids"; key: string | null; from: number; to: number };

interface CountedPart {
  part: Part;
  // Rows of the history before the part, and in it.
  before: number;
  count: number;
  // The lowest and highest id among its rows, in any list.
  low: number;
  high: number;
  finer?: Promise<CountedPart[]>;
}

/** The history's rows counted by day, for one opening. */
export interface MovementHistoryTally {
  days: CountedPart[];
  count: number;
}

// The day first, then the hour, the minute and the second; past those, the whole stamp.
const PREFIX_LENGTHS = [10, 13, 16, 19];
/** A part of at most this many rows has its places read; a larger one is counted by finer parts. */
export const PLACES_READ_AT_MOST = 500;
// A stamp shared by more rows is split into about this many ranges of ids.
const ID_RANGES = 64;

interface PartCount {
  label?: string | null;
  count: number;
  low: number;
  high: number;
}

type Label = string | number | null;

// The smallest text above every text that begins with `prefix` (SQLite orders texts by their
// UTF-8 bytes, that is by code point): its last character moved up by one; null past the last one.
function pastPrefix(prefix: string): string | null {
  const characters = [...prefix];
  const last = characters.pop()?.codePointAt(0);
  if (last === undefined || last >= 0x10ffff) return null;
  const next = last + 1 >= 0xd800 && last + 1 <= 0xdfff ? 0xe000 : last + 1;
  return characters.join("") + String.fromCodePoint(next);
}

// The part's rows in a list whose rows are aliased `alias`.
function partSlice(part: Part, alias: string): MovementSlice {
  const key = movementTimeSql(alias);
  if (part.kind === "prefix") {
    const past = pastPrefix(part.prefix);
    if (past === null) return { where: `${key} >= ? AND substr(${key}, 1, ${part.length}) = ?`, values: [part.prefix, part.prefix] };
    return { where: `${key} >= ? AND ${key} < ?`, values: [part.prefix, past] };
  }
  const stamp: MovementSlice = part.key === null ? { where: `${key} IS NULL` } : { where: `${key} = ?`, values: [part.key] };
  if (part.kind === "stamp") return stamp;
  return { where: `${stamp.where} AND ${alias}.id BETWEEN ? AND ?`, values: [...(stamp.values ?? []), part.from, part.to] };
}

// How the rows of a part are counted finer: the column that reads each finer part's label (none
// when its lowest id tells it), the grouping with its values, the label of a count read back and
// the part a label names.
interface Split {
  column: (alias: string) => string;
  group: (alias: string) => SqlCondition;
  label: (count: PartCount) => Label;
  part: (label: Label) => Part;
}

// By the first `length` characters of the stamp (the whole stamp when null); a stamp shorter than
// that is a part of its own. The rows are grouped by the stored stamp, which costs less than its
// ordered form, and each label read back has its T read as a space, as that form does: the same
// parts, since it does not matter whether the T are replaced before or after the cut.
const byStamp = (length: number | null): Split => ({
  column: (alias) => `${length === null ? `CAST(${alias}.created_at AS TEXT)` : `substr(${alias}.created_at, 1, ${length})`} AS label, `,
  group: () => ({ sql: " GROUP BY 1", params: [] }),
  label: (count) => (count.label === null || count.label === undefined ? null : movementTimeKey(String(count.label))),
  part: (label) =>
    label === null || length === null || [...String(label)].length < length
      ? { kind: "stamp", key: label === null ? null : String(label) }
      : { kind: "prefix", prefix: String(label), length },
});

// By ranges of `width` ids from `low`, within one stamp.
const byIds = (key: string | null, low: number, width: number): Split => ({
  column: () => "",
  group: (alias) => ({ sql: ` GROUP BY CAST((${alias}.id - ?) / ? AS INTEGER)`, params: [low, width] }),
  label: (count) => Math.floor((count.low - low) / width),
  part: (label) => {
    const from = low + Number(label) * width;
    return { kind: "ids", key, from, to: from + width - 1 };
  },
});

function finerSplit(counted: CountedPart): Split {
  const { part } = counted;
  if (part.kind === "prefix") {
    const next = PREFIX_LENGTHS.find((length) => length > part.length);
    return byStamp(next ?? null);
  }
  return byIds(part.key, counted.low, Math.max(1, Math.ceil((counted.high - counted.low + 1) / ID_RANGES)));
}

// Latest first, no stamp last; for ranges of ids, the highest first.
function compareLabels(a: Label, b: Label): number {
  if (typeof a === "number" && typeof b === "number") return b - a;
  const place = (label: Label) => ({ key: label === null ? null : String(label), id: 0, list: 0 });
  return compareHistoryPlaces(place(a), place(b));
}

// The rows of `within` (every row when undefined) counted in each list by the split's label, and
// merged into the history's order of those labels.
async function countParts(
  scope: MovementHistoryScope,
  split: Split,
  within: Part | undefined,
  before: number,
  db: Executor,
  cdb: Executor,
): Promise<CountedPart[]> {
  const counts = await Promise.all(
    HISTORY_LISTS.map((list) => {
      const alias = historyListAlias(list);
      return selectFromHistoryList<PartCount>(
        scope,
        list,
        `${split.column(alias)}COUNT(*) AS count, MIN(${alias}.id) AS low, MAX(${alias}.id) AS high`,
        within ? partSlice(within, alias) : {},
        split.group(alias),
        db,
        cdb,
      );
    }),
  );
  const merged = new Map<Label, { label: Label; count: number; low: number; high: number }>();
  for (const row of counts.flat()) {
    const count = { count: Number(row.count), low: Number(row.low), high: Number(row.high) };
    const label = split.label({ ...row, ...count });
    const seen = merged.get(label);
    merged.set(
      label,
      seen
        ? { label, count: seen.count + count.count, low: Math.min(seen.low, count.low), high: Math.max(seen.high, count.high) }
        : { label, ...count },
    );
  }
  let at = before;
  return [...merged.values()]
    .sort((a, b) => compareLabels(a.label, b.label))
    .map((counted) => {
      const part = { part: split.part(counted.label), before: at, count: counted.count, low: counted.low, high: counted.high };
      at += counted.count;
      return part;
    });
}

/** Counts the history's rows by day, as a far position is first asked for. */
export async function tallyMovementHistory(
  scope: MovementHistoryScope,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<MovementHistoryTally> {
  const days = await countParts(scope, byStamp(PREFIX_LENGTHS[0]), undefined, 0, db, cdb);
  return { days, count: days.reduce((sum, day) => sum + day.count, 0) };
}

// The place of the row `index` rows into `part` (the whole history when undefined), counted from
// its first row or from its last, read from each list's first or last places in it.
async function placeWithin(
  scope: MovementHistoryScope,
  part: Part | undefined,
  index: number,
  from: "first" | "last",
  db: Executor,
  cdb: Executor,
): Promise<MovementHistoryCursor | undefined> {
  const direction = from === "first" ? "DESC" : "ASC";
  const places = await Promise.all(
    HISTORY_LISTS.map((list) => {
      const alias = historyListAlias(list);
      const key = movementTimeSql(alias);
      return selectFromHistoryList<{ key: string | null; id: number }>(
        scope,
        list,
        `${key} AS key, ${alias}.id AS id`,
        part ? partSlice(part, alias) : {},
        { sql: ` ORDER BY ${key} ${direction}, ${alias}.id ${direction} LIMIT ?`, params: [index + 1] },
        db,
        cdb,
      ).then((rows) => rows.map((row) => ({ key: row.key === null ? null : String(row.key), id: Number(row.id), list })));
    }),
  );
  const sorted = places.flat().sort(compareHistoryPlaces);
  return (from === "first" ? sorted : sorted.reverse())[index];
}

/**
 * The cursor after the rows before the last `fromEnd` rows of the history, read from the last
 * places of each list, without counting by day; undefined when the history holds no more rows.
 */
export function cursorBeforeLast(
  fromEnd: number,
  scope: MovementHistoryScope,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<MovementHistoryCursor | undefined> {
  return placeWithin(scope, undefined, fromEnd, "last", db, cdb);
}

/**
 * The cursor after the rows before `position`: null for the first, undefined past the last row. It
 * reads the finer counts of the parts it goes through once, and keeps them.
 */
export async function cursorAtPosition(
  tally: MovementHistoryTally,
  position: number,
  scope: MovementHistoryScope,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  placesAtMost: number = PLACES_READ_AT_MOST,
): Promise<MovementHistoryCursor | null | undefined> {
  if (position <= 0) return null;
  if (position >= tally.count) return undefined;
  // The row just before the position.
  const target = position - 1;
  const holding = (parts: CountedPart[]) => parts.find((part) => part.before <= target && target < part.before + part.count);
  let counted = holding(tally.days);
  while (counted) {
    if (counted.count <= placesAtMost || (counted.part.kind === "ids" && counted.part.from === counted.part.to)) break;
    counted.finer ??= countParts(scope, finerSplit(counted), counted.part, counted.before, db, cdb);
    const inner = holding(await counted.finer);
    // A finer count that no longer holds the position (rows written since the tally): the places
    // of the whole part tell it.
    if (!inner) break;
    counted = inner;
  }
  if (!counted) return undefined;
  return placeWithin(scope, counted.part, target - counted.before, "first", db, cdb);
}
