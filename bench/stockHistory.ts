// Grouped stock movement history: the list of the movement history page over many stock documents.
// Fills a fresh data folder with N entry groups (two article lines each, one consumable line in
// every tenth group) and as many loose article movements per group as BENCH_LOOSE says, by bulk
// SQL, then times the history's first page (as the dialog opens), its count, the first page under
// an article filter, the whole grouped list, and, on the list read in windows as the dialog reads
// it, a window in the middle just after the list opened and then the last one (the scroll bar
// dragged half way, then End), and the last one just after the list opened (End at once), with the
// bridge round trips of each.
// Run: bench/run.sh stockHistory
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { getConsumablesDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { listStockMovementsGrouped } from "../ui/articles/services/stockGroups";
import { countMovementHistory, openMovementHistory, readMovementHistoryPage } from "../ui/articles/services/movementHistory";
import { movementHistorySource } from "../ui/articles/services/movementHistorySource";
import { WINDOW_ROWS } from "../ui/kit/useListSource";
import type { StockMovementFilters } from "../ui/articles/services/types";

const SERIES = `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)`;

const LOOSE = Number(process.env.BENCH_LOOSE ?? 0);

async function measure(groups: number): Promise<Record<string, { median: number; roundTrips: number; rows: number }>> {
  const host = await startHost();
  try {
    const db = await initDatabase();
    const cdb = getConsumablesDatabase();
    await db.execute("INSERT INTO products (id, name, buy_price, stock) VALUES (1, 'Vis', 1, 0), (2, 'Écrou', 1, 0), (4, 'Clou', 1, 5)", []);
    // A rare article, moved only before everything else: the far end of the history.
    await db.execute(
      "INSERT INTO stock_movements (product_id, type, quantity, source, created_at) VALUES " +
        Array.from({ length: 5 }, (_, i) => `(4, 'IN', 1, 'manual', '2023-12-31 0${i}:00:00')`).join(", "),
    );
    await cdb.execute("INSERT INTO consumable_articles (id, name, buy_price, stock) VALUES (3, 'Colle', 1, 0)", []);
    const stamp = "strftime('%Y-%m-%dT%H:%M:%S', '2024-01-01', '+' || n || ' minutes')";
    await db.execute(
      `${SERIES} INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) SELECT n, 'IN', n, 'manual', ${stamp} FROM seq`,
      [groups],
    );
    await db.execute(
      `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
        `SELECT p, 'IN', 1, 'manual', ${stamp}, n FROM seq, (SELECT 1 AS p UNION ALL SELECT 2)`,
      [groups],
    );
    await cdb.execute(
      `${SERIES} INSERT INTO consumable_stock_movements (product_id, type, quantity, source, created_at, group_id) ` +
        `SELECT 3, 'IN', 1, 'manual', ${stamp}, n FROM seq WHERE n % 10 = 0`,
      [groups],
    );
    if (LOOSE > 0) {
      await db.execute(
        `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, created_at) ` +
          `SELECT 1 + n % 2, 'OUT', 1, 'bl', strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || (n / ?) || ' minutes') FROM seq`,
        [groups * LOOSE, LOOSE],
      );
    }
    await db.execute("UPDATE products SET stock = ? WHERE id IN (1, 2)", [groups]);
    await cdb.execute("UPDATE consumable_articles SET stock = ?", [Math.floor(groups / 10)]);

    let calls = 0;
    const perCall: string[] = [];
    setTransport({
      send: async (cmd, args) => {
        calls += 1;
        const t = performance.now();
        const answer = await host.transport.send(cmd, args);
        if (process.env.BENCH_TRACE) perCall.push(`${(performance.now() - t).toFixed(1)} ${String(args.query).slice(0, 60)}…${String(args.query).slice(-90)}`);
        return answer;
      },
    });
    const timed = async (run: () => Promise<number>, runs: number) => {
      const times: number[] = [];
      let rows = 0;
      let roundTrips = 0;
      for (let run_ = 0; run_ < runs; run_++) {
        calls = 0;
        const started = performance.now();
        perCall.length = 0;
        rows = await run();
        times.push(performance.now() - started);
        if (process.env.BENCH_TRACE && run_ === runs - 1) console.log(perCall.join("\n"));
        roundTrips = calls;
      }
      times.sort((a, b) => a - b);
      return { median: times[Math.floor(runs / 2)], roundTrips, rows };
    };
    const firstPage = (filters: StockMovementFilters) => async () =>
      (await readMovementHistoryPage(await openMovementHistory(filters), null)).rows.length;
    // The list opened as the dialog opens it (its summary and first window, not timed), then the
    // windows at each fraction of the count in turn, each timed alone.
    const jumps = async (filters: StockMovementFilters, fractions: number[], runs: number) => {
      const times = fractions.map((): number[] => []);
      const trips = fractions.map(() => 0);
      const rows = fractions.map(() => 0);
      for (let run_ = 0; run_ < runs; run_++) {
        const source = movementHistorySource(filters);
        const [{ count }] = await Promise.all([source.summary(), source.rows(0, WINDOW_ROWS)]);
        for (const [index, fraction] of fractions.entries()) {
          const at = Math.floor(Math.max(0, count * fraction - 1) / WINDOW_ROWS) * WINDOW_ROWS;
          calls = 0;
          const started = performance.now();
          rows[index] = (await source.rows(at, WINDOW_ROWS)).length;
          times[index].push(performance.now() - started);
          trips[index] = calls;
        }
      }
      return times.map((measured, index) => ({
        median: measured.sort((a, b) => a - b)[Math.floor(runs / 2)],
        roundTrips: trips[index],
        rows: rows[index],
      }));
    };
    const [middle, end] = await jumps({}, [0.5, 1], 3);
    const [endAtOnce] = await jumps({}, [1], 3);
    const [middleExits, endExits] = await jumps({ type: "OUT" }, [0.5, 1], 3);
    const results = {
      "first page": await timed(firstPage({}), 5),
      count: await timed(async () => countMovementHistory(await openMovementHistory({})), 5),
      "first page, article filter": await timed(firstPage({ productName: "Clou" }), 5),
      "first page, one day": await timed(firstPage({ dateFrom: "2024-01-05", dateTo: "2024-01-05" }), 5),
      "first page, exits": await timed(firstPage({ type: "OUT" }), 5),
      "whole grouped list": await timed(async () => (await listStockMovementsGrouped()).length, 3),
      "window in the middle, just opened": middle,
      "then the last window": end,
      "the last window, just opened": endAtOnce,
      "window in the middle, exits": middleExits,
      "then the last window, exits": endExits,
    };
    return results;
  } finally {
    await host.stop();
  }
}

for (const groups of [Number(process.env.BENCH_GROUPS ?? 20_000)]) {
  const movements = groups * (2 + LOOSE) + Math.floor(groups / 10);
  for (const [name, { median, roundTrips, rows }] of Object.entries(await measure(groups))) {
    console.log(
      `${name}, ${groups} groups, ${movements} movements (${rows} rows): median ${median.toFixed(1)} ms, ${roundTrips} bridge round trips`,
    );
  }
}
