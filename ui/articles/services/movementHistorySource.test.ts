// The history read in windows as the dialog reads it, on books larger than its reading ahead: a
// window far from every position reached gives the whole list's rows there, and reads one page of
// rows from each list, not the rows before it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Executor } from "../../data/database";
import { movementHistorySource } from "./movementHistorySource";
import { listStockMovementsGrouped } from "./stockGroups";
import { addConsumable, addProduct, resetStockData, startStockHost, type StockTestEnv } from "./testing/stockFixture";
import type { StockMovementFilters, StockMovementRow } from "./types";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
  await resetStockData(env);
  await fillBooks();
});
afterAll(() => env.host.stop());

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const TIED = "2024-03-05 12:00:00";
const WINDOW = 100;

// About 5,500 rows over two weeks: groups with article lines, with a consumable line too, or with
// only one; loose movements of both files, some on a group's stamp; one stamp shared by 700 rows of
// the three lists with equal ids across them; 700 rows without a stamp; lines whose group is gone.
async function fillBooks(): Promise<void> {
  const { db, cdb } = env;
  await addProduct(db, "Vis", { id: 1, category: "Quincaillerie" });
  await addProduct(db, "Écrou", { id: 2, category: "Quincaillerie" });
  await addConsumable(cdb, "Colle", { id: 3 });
  await addConsumable(cdb, "Papier", { id: 4 });
  const groupStamp = "strftime('%Y-%m-%dT%H:%M:%S', '2024-03-01', '+' || (n * 13) || ' minutes')";
  const type = "CASE n % 2 WHEN 0 THEN 'IN' ELSE 'OUT' END";
  await db.execute(
    `${SERIES} INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) SELECT n, ${type}, n, 'manual', ${groupStamp} FROM seq`,
    [1500],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
      `SELECT 1 + n % 2, ${type}, 1, 'manual', ${groupStamp}, n FROM seq WHERE n % 7 <> 0`,
    [1500],
  );
  await cdb.execute(
    `${SERIES} INSERT INTO consumable_stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
      `SELECT 3, ${type}, 1, 'manual', ${groupStamp}, n FROM seq WHERE n % 5 = 0 OR n % 7 = 0`,
    [1500],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at) ` +
      `SELECT 1 + n % 2, 'OUT', 1, 'bl', strftime('%Y-%m-%d %H:%M:%S', '2024-03-01', '+' || (n * 8) || ' minutes') FROM seq`,
    [2500],
  );
  // The shared stamp: ids 10001 and on in each list.
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (id, product_id, type, quantity, source, created_at) SELECT 10000 + n, 1, ${type}, 1, 'bl', ? FROM seq`,
    [300, TIED],
  );
  await cdb.execute(
    `${SERIES} INSERT INTO consumable_stock_movements (id, product_id, type, quantity, source, created_at) ` +
      `SELECT 10000 + n, 4, ${type}, 1, 'manual', ? FROM seq`,
    [200, TIED.replace(" ", "T")],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) SELECT 10000 + n, ${type}, 2000 + n, 'manual', ? FROM seq`,
    [200, TIED],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (id, product_id, type, quantity, source, created_at, group_id) ` +
      `SELECT 20000 + n, 2, ${type}, 1, 'manual', ?, 10000 + n FROM seq`,
    [200, TIED],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at) SELECT 1 + n % 2, ${type}, 1, 'correction', NULL FROM seq`,
    [600],
  );
  await cdb.execute(
    `${SERIES} INSERT INTO consumable_stock_movements (product_id, type, quantity, source, created_at) SELECT 4, 'OUT', 1, 'manual', NULL FROM seq`,
    [100],
  );
  await cdb.execute(
    `${SERIES} INSERT INTO consumable_stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
      `SELECT 3, 'OUT', 1, 'sortie_stock', strftime('%Y-%m-%dT%H:%M:%S', '2024-03-02', '+' || (n * 31) || ' minutes'), 90000 + n FROM seq`,
    [50],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
      `SELECT 1, 'IN', 1, 'manual', strftime('%Y-%m-%d %H:%M:%S', '2024-03-03', '+' || (n * 17) || ' minutes'), 95000 FROM seq`,
    [30],
  );
}

// The rows each select answers, by what it read: whole rows of the lists, or anything else.
function countingRows(executor: Executor, counted: { whole: number; other: number }): Executor {
  return {
    execute: (sql, params) => executor.execute(sql, params),
    select: async <T,>(sql: string, params?: unknown[]) => {
      const rows = await executor.select<T>(sql, params);
      if (/^SELECT (sm\.id, sm\.product_id|g\.id, g\.type)/.test(sql)) counted.whole += rows.length;
      else counted.other += rows.length;
      return rows;
    },
    transaction: (fn) => executor.transaction(fn),
  };
}

const startOfWindow = (position: number) => Math.floor(position / WINDOW) * WINDOW;

// Far windows first (the last, among the rows without a stamp, within the shared stamp, the
// middle), then near ones and the first.
function positions(whole: StockMovementRow[]): number[] {
  const count = whole.length;
  const tied = whole.findIndex((row) => row.created_at?.replace("T", " ") === TIED);
  const unstamped = whole.findIndex((row) => row.created_at === null);
  const far = [count - 1, unstamped + 250, tied + 350, Math.floor(count / 2), 1500].filter((position) => position > 0);
  const near = far.flatMap((position) => [position + WINDOW, position - WINDOW]);
  return [...far, ...near, 0].map(startOfWindow);
}

describe("movement history read in windows far from every position reached", () => {
  it.each<[string, StockMovementFilters]>([
    ["no filter", {}],
    ["exits", { type: "OUT" }],
    ["an article", { productName: "Vis" }],
  ])("gives the rows read window after window from the start, far ones first: %s", async (_, filters) => {
    const whole = await listStockMovementsGrouped(filters);
    const inOrder = movementHistorySource(filters);
    const { count } = await inOrder.summary();
    const read: StockMovementRow[] = [];
    for (let position = 0; position < count; position += WINDOW) read.push(...(await inOrder.rows(position, WINDOW)));
    expect(read).toEqual(whole);
    const source = movementHistorySource(filters);
    expect((await source.summary()).count).toBe(count);
    for (const position of positions(whole)) {
      expect(await source.rows(position, WINDOW), `at ${position}`).toEqual(whole.slice(position, position + WINDOW));
    }
  });

  it("reads one page of rows from each list for a far window, and not the rows before it", async () => {
    const counted = { whole: 0, other: 0 };
    const source = movementHistorySource({}, countingRows(env.db, counted), countingRows(env.cdb, counted));
    const [{ count }] = await Promise.all([source.summary(), source.rows(0, WINDOW)]);
    expect(count).toBeGreaterThan(5000);
    for (const position of [startOfWindow(count - 1), startOfWindow(count / 2), startOfWindow(count / 3)]) {
      counted.whole = 0;
      counted.other = 0;
      expect(await source.rows(position, WINDOW)).toHaveLength(Math.min(WINDOW, count - position));
      expect(counted.whole, `whole rows read at ${position}`).toBeLessThanOrEqual(3 * WINDOW);
      expect(counted.other, `other rows read at ${position}`).toBeLessThan(position / 2);
    }
  });
});
