// The movement history as a list read in windows (../../kit/useListSource.ts).
import type { Executor } from "../../data/database";
import type { ListSource } from "../../data/listQuery";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import {
  countMovementHistory,
  openMovementHistory,
  readMovementHistoryPage,
  type MovementHistoryCursor,
  type MovementHistoryScope,
} from "./movementHistory";
import {
  cursorAtPosition,
  cursorBeforeLast,
  PLACES_READ_AT_MOST,
  tallyMovementHistory,
  type MovementHistoryTally,
} from "./movementHistoryPlaces";
import type { StockMovementFilters, StockMovementRow } from "./types";

/** How far the source reads ahead, and how it places a position farther than that. */
export interface HistoryReach {
  // Rows read in one go while reading ahead to a position not reached yet; a position farther than
  // that from every position reached is placed instead.
  readAhead: number;
  // A position among that many last rows is placed from the end.
  lastRows: number;
  // A part of the history of at most that many rows has its places read.
  placesAtMost: number;
}

const REACH: HistoryReach = { readAhead: 1000, lastRows: 1000, placesAtMost: PLACES_READ_AT_MOST };

/**
 * The history's count, and its rows from a position: read after the cursor of that position when
 * it was reached, else page by page from the nearest position reached when it is close, else after
 * a cursor placed (./movementHistoryPlaces.ts): near the end, from the last rows of its lists and
 * the count; elsewhere, from the history's counts by day, counted as the first such position is
 * asked for. The cursors found are kept. The reads run one after another, so that each starts from
 * what the one before reached; a summary, read as the list opens or is read again, forgets what was
 * reached and counted. Its widest rows are not looked for: that would read it whole.
 */
export function movementHistorySource(
  filters: StockMovementFilters,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  { readAhead, lastRows, placesAtMost }: HistoryReach = REACH,
): ListSource<StockMovementRow> {
  let scope: Promise<MovementHistoryScope> | null = null;
  const opened = () => (scope ??= openMovementHistory(filters, db, cdb));
  let tally: Promise<MovementHistoryTally> | null = null;
  const tallied = (history: MovementHistoryScope) => (tally ??= tallyMovementHistory(history, db, cdb));
  // The count the last summary answered.
  let counted: number | null = null;
  // The cursor after the rows before each position reached; where the history ends, once known.
  const starts = new Map<number, MovementHistoryCursor | null>([[0, null]]);
  let end: number | null = null;
  let turn: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(read: () => Promise<T>): Promise<T> => {
    const next = turn.then(read);
    turn = next.catch(() => undefined);
    return next;
  };
  // The cursor after the rows before `offset` (not 0), or undefined past the end.
  const place = async (history: MovementHistoryScope, offset: number) => {
    const fromEnd = counted === null ? 0 : counted - offset;
    if (fromEnd > 0 && fromEnd <= lastRows) {
      const cursor = await cursorBeforeLast(fromEnd, history, db, cdb);
      if (cursor !== undefined) return cursor;
    }
    return cursorAtPosition(await tallied(history), offset, history, db, cdb, placesAtMost);
  };
  const readFrom = async (history: MovementHistoryScope, at: number, size: number) => {
    const page = await readMovementHistoryPage(history, starts.get(at) ?? null, size, db, cdb);
    const reached = at + page.rows.length;
    if (page.next === null) end = reached;
    else starts.set(reached, page.next);
    return { rows: page.rows, reached };
  };
  return {
    // Each reading of the summary (the list opened or read again) starts afresh: the history may
    // have changed, and a failed opening is tried again.
    summary: () =>
      inTurn(async () => {
        scope = null;
        tally = null;
        counted = null;
        starts.clear();
        starts.set(0, null);
        end = null;
        counted = await countMovementHistory(await opened(), db, cdb);
        return { count: counted, figures: undefined };
      }),
    rows: (offset, limit) =>
      inTurn(async () => {
        const history = await opened();
        if (end !== null && offset >= end) return [];
        let at = Math.max(...[...starts.keys()].filter((position) => position <= offset));
        if (offset - at > readAhead) {
          const cursor = await place(history, offset);
          if (cursor === undefined) return [];
          starts.set(offset, cursor);
          at = offset;
        }
        while (at < offset) {
          if (end !== null && at >= end) return [];
          const { reached } = await readFrom(history, at, Math.min(offset - at, readAhead));
          if (reached === at) return [];
          at = reached;
        }
        if (end !== null && offset >= end) return [];
        return (await readFrom(history, offset, limit)).rows;
      }),
    widest: async () => [],
  };
}
