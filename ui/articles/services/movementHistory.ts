// The grouped movement history read page by page, latest first: the loose article movements, the
// loose consumable movements and the folded groups are three lists in the same order, each read
// from its index after the last row shown, and merged. The filters run in SQL; the count covers
// every row the filters keep.
import type { Executor } from "../../data/database";
import type { SqlCondition } from "../../data/listQuery";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { movementTimeKey, movementTimeSql } from "../../data/schema/stock";
import { listConsumableMovements, selectConsumableMovementColumns } from "./consumableLedger";
import { movementFilterSql, movementSliceSql } from "./movementRows";
import { foldStockGroups, HISTORY_GROUP_SELECT, IN_KNOWN_GROUP, type HistoryGroupRow } from "./stockGroups";
import { listProductMovements, selectProductMovementColumns } from "./stockLedger";
import { isAdvancedStockMode } from "./stockMode";
import type { MovementSlice, StockMovementFilters, StockMovementRow } from "./types";

/** What one opening of the history reads under: its filters and the group ids found in the consumables file. */
export interface MovementHistoryScope {
  filters: StockMovementFilters;
  // The stock mode the filters are read in.
  advanced: boolean;
  // Groups with a consumable line under the filters (a JSON list).
  consumableGroups: string;
  // Group ids of consumable lines whose group row is gone: those lines are listed one by one.
  lostGroups: string;
  // Per list, whether some of its rows have no time stamp (read after the stamped ones).
  unstamped: boolean[];
}

/** The place of the last row read: its time stamp as ordered, its id and its list. */
export interface MovementHistoryCursor {
  key: string | null;
  id: number;
  list: number;
}

export interface MovementHistoryPage {
  rows: StockMovementRow[];
  // Where the next page starts; null when every row has been read.
  next: MovementHistoryCursor | null;
}

export const HISTORY_PAGE_SIZE = 200;

// On equal time and id, article movements come before consumable movements, and those before groups.
const ARTICLES = 0;
const CONSUMABLES = 1;
const GROUPS = 2;
export const HISTORY_LISTS = [ARTICLES, CONSUMABLES, GROUPS] as const;
export type HistoryList = (typeof HISTORY_LISTS)[number];

const sortKey = (stamp: string | null) => (stamp === null ? null : movementTimeKey(stamp));

// Rows after the cursor in one list: a range on the indexed time stamp, then the rows of equal
// time with a lower id (or the same id, for a list that comes after the cursor's own).
function afterCursor(alias: string, list: number, cursor: MovementHistoryCursor | null): MovementSlice {
  const key = movementTimeSql(alias);
  if (cursor === null) return {};
  const idOrder = list > cursor.list ? "<=" : "<";
  if (cursor.key === null) return { where: `${key} IS NULL AND ${alias}.id ${idOrder} ?`, values: [cursor.id] };
  // Written without OR, which would let the engine read the rows in another order and sort them.
  const sameTimeAfter = idOrder === "<" ? ">=" : ">";
  return {
    where: `${key} <= ? AND NOT (${key} = ? AND ${alias}.id ${sameTimeAfter} ?)`,
    values: [cursor.key, cursor.key, cursor.id],
  };
}

function both(a: MovementSlice, b: MovementSlice, limit?: number): MovementSlice {
  const where = [a.where, b.where].filter(Boolean).join(" AND ");
  return { where: where || undefined, values: [...(a.values ?? []), ...(b.values ?? [])], limit };
}

const LOOSE_ARTICLES: MovementSlice = { where: `(sm.group_id IS NULL OR NOT ${IN_KNOWN_GROUP})` };

// The unary + keeps the engine off the group index here: the rows are read in the history's order.
const looseConsumables = (scope: MovementHistoryScope): MovementSlice => ({
  where: "(+sm.group_id IS NULL OR +sm.group_id IN (SELECT value FROM json_each(?)))",
  values: [scope.lostGroups],
});

// Groups with a line under the filters: an article line or one of the consumable groups found
// before. Without filters the article lines are checked group by group through the group index, so
// that a page stops at its last group; with filters the matching lines are read once through their
// own index (time stamp, article) and the groups looked up by id.
function groupCondition(scope: MovementHistoryScope): { where: string; values: unknown[] } {
  const articleLines = "FROM stock_movements sm JOIN products p ON p.id = sm.product_id";
  if (movementFilterSql(scope.filters, scope.advanced).where === "") {
    return {
      where: `(EXISTS (SELECT 1 ${articleLines} WHERE sm.group_id = g.id) OR g.id IN (SELECT value FROM json_each(?)))`,
      values: [scope.consumableGroups],
    };
  }
  const lines = movementSliceSql(scope.filters, scope.advanced, { where: "sm.group_id IS NOT NULL" });
  return {
    where: `g.id IN (SELECT sm.group_id ${articleLines}${lines.where} UNION ALL SELECT value FROM json_each(?))`,
    values: [...lines.values, scope.consumableGroups],
  };
}

async function readGroups(scope: MovementHistoryScope, after: MovementSlice, limit: number, db: Executor) {
  const { where, values = [] } = both(groupCondition(scope), after);
  return db.select<HistoryGroupRow>(
    `${HISTORY_GROUP_SELECT} WHERE ${where} ORDER BY ${movementTimeSql("g")} DESC, g.id DESC LIMIT ?`,
    [...values, limit],
  );
}

// One list's rows after the cursor. Its rows without a time stamp sort last and the range on the
// stamp leaves them out, so once its stamped rows run short they follow, by id.
async function readAfter<T>(
  read: (after: MovementSlice, limit: number) => Promise<T[]>,
  alias: string,
  list: number,
  scope: MovementHistoryScope,
  cursor: MovementHistoryCursor | null,
  size: number,
): Promise<T[]> {
  const rows = await read(afterCursor(alias, list, cursor), size);
  if (!scope.unstamped[list] || cursor === null || cursor.key === null || rows.length >= size) return rows;
  return [...rows, ...(await read({ where: `${movementTimeSql(alias)} IS NULL` }, size - rows.length))];
}

/** Reads the group ids the history needs from the consumables file, once per set of filters. */
export async function openMovementHistory(
  filters: StockMovementFilters = {},
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<MovementHistoryScope> {
  const advanced = await isAdvancedStockMode(db);
  const grouped = { where: "sm.group_id IS NOT NULL" };
  const groupIds = async (under: StockMovementFilters) => {
    const rows = await selectConsumableMovementColumns<{ group_id: number }>(under, advanced, grouped, "DISTINCT sm.group_id", undefined, cdb);
    return JSON.stringify(rows.map((row) => row.group_id));
  };
  const consumableGroups = await groupIds(filters);
  const everyGroup = await groupIds({});
  const lost = await db.select<{ id: number }>(
    "SELECT value AS id FROM json_each(?) WHERE value NOT IN (SELECT id FROM stock_movement_groups)",
    [everyGroup],
  );
  const unstamped = (table: string) => `EXISTS (SELECT 1 FROM ${table} WHERE ${movementTimeSql()} IS NULL)`;
  const [main] = await db.select<{ articles: number; groups: number }>(
    `SELECT ${unstamped("stock_movements")} AS articles, ${unstamped("stock_movement_groups")} AS groups`,
  );
  const [other] = await cdb.select<{ consumables: number }>(`SELECT ${unstamped("consumable_stock_movements")} AS consumables`);
  return {
    filters,
    advanced,
    consumableGroups,
    lostGroups: JSON.stringify(lost.map((row) => row.id)),
    unstamped: [Boolean(main?.articles), Boolean(other?.consumables), Boolean(main?.groups)],
  };
}

interface Entry extends MovementHistoryCursor {
  row?: StockMovementRow;
  group?: HistoryGroupRow;
}

/** The history's order: latest first; no time stamp after every stamp; then by id, highest first; then by list. */
export function compareHistoryPlaces(a: MovementHistoryCursor, b: MovementHistoryCursor): number {
  if (a.key !== b.key) {
    if (a.key === null) return 1;
    if (b.key === null) return -1;
    return a.key < b.key ? 1 : -1;
  }
  if (a.id !== b.id) return b.id - a.id;
  return a.list - b.list;
}

/** The rows after `cursor` (the first page when null), at most `size` of them. */
export async function readMovementHistoryPage(
  scope: MovementHistoryScope,
  cursor: MovementHistoryCursor | null,
  size: number = HISTORY_PAGE_SIZE,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<MovementHistoryPage> {
  const articles = await readAfter(
    (after, limit) => listProductMovements(scope.filters, db, both(LOOSE_ARTICLES, after, limit)),
    "sm",
    ARTICLES,
    scope,
    cursor,
    size,
  );
  const consumables = await readAfter(
    (after, limit) => listConsumableMovements(scope.filters, cdb, db, both(looseConsumables(scope), after, limit)),
    "sm",
    CONSUMABLES,
    scope,
    cursor,
    size,
  );
  const groups = await readAfter((after, limit) => readGroups(scope, after, limit, db), "g", GROUPS, scope, cursor, size);
  const entries: Entry[] = [
    ...articles.map((row) => ({ key: sortKey(row.created_at), id: row.id, list: ARTICLES, row })),
    ...consumables.map((row) => ({ key: sortKey(row.created_at), id: row.id, list: CONSUMABLES, row })),
    ...groups.map((group) => ({ key: sortKey(group.created_at), id: group.id, list: GROUPS, group })),
  ].sort(compareHistoryPlaces);
  const taken = entries.slice(0, size);
  const more = entries.length > size || [articles, consumables, groups].some((list) => list.length === size);
  const last = taken[taken.length - 1];
  const folded = new Map(
    (await foldStockGroups(taken.flatMap((entry) => (entry.group ? [entry.group] : [])), db, cdb)).map((row) => [row.id, row]),
  );
  const rows = taken.flatMap((entry) => {
    if (entry.row) return [entry.row];
    const row = folded.get(entry.id);
    return row ? [row] : [];
  });
  return { rows, next: more && last ? { key: last.key, id: last.id, list: last.list } : null };
}

/**
 * `columns` over one of the history's lists under the scope (the loose movements sm with their
 * articles p, or the groups g), narrowed by `slice`'s condition, then `tail` (a GROUP BY, an ORDER
 * BY, a LIMIT) with its values: counts and keys read without the rows.
 */
export async function selectFromHistoryList<T>(
  scope: MovementHistoryScope,
  list: HistoryList,
  columns: string,
  slice: MovementSlice = {},
  tail: SqlCondition = { sql: "", params: [] },
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<T[]> {
  const { filters, advanced } = scope;
  if (list === ARTICLES) return selectProductMovementColumns<T>(filters, advanced, both(LOOSE_ARTICLES, slice), columns, tail, db);
  if (list === CONSUMABLES) {
    return selectConsumableMovementColumns<T>(filters, advanced, both(looseConsumables(scope), slice), columns, tail, cdb);
  }
  const { where, values = [] } = both(groupCondition(scope), slice);
  return db.select<T>(`SELECT ${columns} FROM stock_movement_groups g WHERE ${where}${tail.sql}`, [...values, ...tail.params]);
}

/** The alias of a list's rows in `selectFromHistoryList`. */
export const historyListAlias = (list: HistoryList): string => (list === GROUPS ? "g" : "sm");

/** How many rows the history holds under the scope, over every page. */
export async function countMovementHistory(
  scope: MovementHistoryScope,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<number> {
  let count = 0;
  for (const list of HISTORY_LISTS) {
    const [row] = await selectFromHistoryList<{ count: number }>(scope, list, "COUNT(*) AS count", {}, undefined, db, cdb);
    count += Number(row?.count ?? 0);
  }
  return count;
}
