// The paged history against the whole grouped list: page after page, under each filter, it gives
// the same rows in the same order, and its count covers every page; read as a list in windows, at
// positions placed from its counts, it gives the same rows at each position.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  countMovementHistory,
  openMovementHistory,
  readMovementHistoryPage,
  type MovementHistoryCursor,
} from "./movementHistory";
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

const MOVEMENT_COLUMNS = "(id, product_id, type, quantity, source, created_at, group_id)";

// Groups of both files, loose movements of both, lines whose group is gone, equal stamps and ids
// across the files and lists, both stamp forms, a stamp without a time (on a day with a timed one)
// and none at all, and stamps on both sides of local midnight (Tunis is UTC+1 in December).
async function fillBooks(): Promise<void> {
  const vis = await addProduct(env.db, "Vis", { id: 1, category: "Quincaillerie" });
  const ecrou = await addProduct(env.db, "Écrou", { id: 2, category: "Quincaillerie" });
  const colle = await addConsumable(env.cdb, "Colle", { id: 3 });
  const papier = await addConsumable(env.cdb, "Papier", { id: 4 });
  await env.db.execute(
    `INSERT INTO stock_movement_groups (id, type, doc_number, source, notes, created_at) VALUES
       (5, 'IN', 1, 'manual', NULL, '2024-12-10T10:00:00'),
       (6, 'OUT', 1, 'sortie_stock', 'atelier', '2024-12-10 10:00:00'),
       (7, 'IN', 2, 'achat', NULL, '2024-12-09T23:30:00'),
       (8, 'IN', 3, 'manual', NULL, '2024-12-08T08:00:00')`,
  );
  await env.db.execute(
    `INSERT INTO stock_movements ${MOVEMENT_COLUMNS} VALUES
       (5, ?, 'IN', 2, 'manual', '2024-12-10T10:00:00', 5),
       (6, ?, 'IN', 3, 'manual', '2024-12-10T10:00:00', 5),
       (7, ?, 'OUT', 1, 'bl', '2024-12-10 10:00:00', NULL),
       (8, ?, 'IN', 4, 'achat', '2024-12-09T23:30:00', 7),
       (9, ?, 'OUT', 2, 'bl', '2024-12-09 22:59:59', NULL),
       (10, ?, 'IN', 1, 'manual', '2024-12-11 09:00:00', 99),
       (11, ?, 'OUT', 1, 'correction', '2024-12-07', NULL),
       (12, ?, 'IN', 1, 'manual', NULL, NULL),
       (13, ?, 'IN', 5, 'correction', '2024-12-10T10:00:00', NULL),
       (14, ?, 'IN', 2, 'manual', '2024-12-07 18:30:00', NULL)`,
    [vis, ecrou, vis, ecrou, vis, vis, ecrou, vis, ecrou, vis],
  );
  await env.cdb.execute(
    `INSERT INTO consumable_stock_movements ${MOVEMENT_COLUMNS} VALUES
       (5, ?, 'IN', 7, 'manual', '2024-12-10T10:00:00', 5),
       (6, ?, 'OUT', 2, 'sortie_stock', '2024-12-10 10:00:00', 6),
       (7, ?, 'OUT', 1, 'sortie_stock', '2024-12-10 10:00:00', 6),
       (13, ?, 'IN', 9, 'correction', '2024-12-10T10:00:00', NULL),
       (14, ?, 'IN', 3, 'manual', '2024-12-09T23:00:00', NULL),
       (15, ?, 'OUT', 1, 'sortie_stock', '2024-12-06T12:00:00', 42),
       (16, ?, 'IN', 1, 'manual', NULL, NULL)`,
    [colle, colle, papier, papier, colle, papier, colle],
  );
  // A group whose every line has gone stays out of the history.
  await env.db.execute(
    "INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) VALUES (9, 'IN', 4, 'manual', '2024-12-12T08:00:00')",
  );
}

async function readAllPages(filters: StockMovementFilters, size: number): Promise<{ rows: StockMovementRow[]; pages: number }> {
  const scope = await openMovementHistory(filters);
  const rows: StockMovementRow[] = [];
  let cursor: MovementHistoryCursor | null = null;
  let pages = 0;
  do {
    const page = await readMovementHistoryPage(scope, cursor, size);
    expect(page.rows.length).toBeLessThanOrEqual(size);
    rows.push(...page.rows);
    cursor = page.next;
    pages += 1;
  } while (cursor !== null && pages < 100);
  return { rows, pages };
}

const FILTERS: [string, StockMovementFilters][] = [
  ["no filter", {}],
  ["an article matching one line of a group", { productName: "Vis" }],
  ["a consumable", { productName: "papier" }],
  ["a category", { category: "quinca" }],
  ["exits", { type: "OUT" }],
  ["a source", { source: "correction" }],
  ["one local day", { dateFrom: "2024-12-10", dateTo: "2024-12-10" }],
  ["from a day on", { dateFrom: "2024-12-10" }],
  ["up to a day", { dateTo: "2024-12-09" }],
  ["an article on a day", { productName: "Écrou", dateFrom: "2024-12-09", dateTo: "2024-12-10" }],
];

describe("paged movement history", () => {
  it.each(FILTERS)("gives the grouped list's rows and count page by page: %s", async (_, filters) => {
    const whole = await listStockMovementsGrouped(filters);
    expect(whole.length).toBeGreaterThan(0);
    for (const size of [1, 2, 3, 50]) {
      const { rows } = await readAllPages(filters, size);
      expect(rows, `pages of ${size}`).toEqual(whole);
    }
    expect(await countMovementHistory(await openMovementHistory(filters))).toBe(whole.length);
  });

  it("answers the first page alone and says where the next starts", async () => {
    const scope = await openMovementHistory({});
    const first = await readMovementHistoryPage(scope, null, 3);
    expect(first.rows.map((row) => [row.product_name, row.is_group ?? false])).toEqual([
      ["Vis", false],
      ["Écrou", false],
      ["Papier", false],
    ]);
    expect(first.next).not.toBeNull();
    // Stamps are UTC: 23:00 on the 9th is the 10th in Tunis, 22:59:59 is still the 9th.
    const { rows: day } = await readAllPages({ dateFrom: "2024-12-10", dateTo: "2024-12-10" }, 2);
    expect(day.map((row) => row.product_name)).toEqual(["Écrou", "Papier", "Vis", "SOR-00001", "ENT-00001", "Écrou", "Colle"]);
    const { rows, pages } = await readAllPages({ productName: "Aucun" }, 3);
    expect([rows, pages]).toEqual([[], 1]);
  });
});

// Far positions first, then near ones and the first, then every other, and past the end.
function readingOrder(count: number): number[] {
  const first = [count - 1, Math.floor(count / 2), count - 3, 1, Math.floor(count / 2) + 1, 0];
  const rest = Array.from({ length: count }, (_, position) => position).reverse();
  return [...new Set([...first, ...rest].filter((position) => position >= 0)), count, count + 5];
}

describe("movement history read at any position", () => {
  // Every part split down to single rows; or parts of a few rows whose places are read, and the
  // last rows placed from the end.
  const REACHES = [
    { readAhead: 0, lastRows: 0, placesAtMost: 1 },
    { readAhead: 0, lastRows: 8, placesAtMost: 4 },
  ];
  it.each(FILTERS.flatMap(([name, filters]) => REACHES.map((reach) => [name, reach.placesAtMost, reach.lastRows, filters, reach] as const)))(
    "gives the rows of the whole list at each position, far ones first: %s, parts of at most %i rows, the last %i from the end",
    async (_, _placesAtMost, _lastRows, filters, reach) => {
      const whole = await listStockMovementsGrouped(filters);
      const source = movementHistorySource(filters, env.db, env.cdb, reach);
      expect((await source.summary()).count).toBe(whole.length);
      for (const [index, position] of readingOrder(whole.length).entries()) {
        const limit = 1 + (index % 3);
        expect(await source.rows(position, limit), `${limit} rows at ${position}`).toEqual(whole.slice(position, position + limit));
      }
    },
  );
});
