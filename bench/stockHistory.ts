// Grouped stock movement history: the list of the movement history page over many stock documents.
// Fills a fresh data folder with N entry groups (two article lines each, one consumable line in
// every tenth group) by bulk SQL, then times listStockMovementsGrouped and counts the bridge round
// trips of one call.
// Run: bench/run.sh stockHistory
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { getConsumablesDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { listStockMovementsGrouped } from "../ui/articles/services/stockGroups";

const SERIES = `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)`;

async function measure(groups: number): Promise<{ median: number; roundTrips: number; rows: number }> {
  const host = await startHost();
  try {
    const db = await initDatabase();
    const cdb = getConsumablesDatabase();
    await db.execute("INSERT INTO products (id, name, buy_price, stock) VALUES (1, 'Vis', 1, 0), (2, 'Écrou', 1, 0)", []);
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
    await db.execute("UPDATE products SET stock = ?", [groups]);
    await cdb.execute("UPDATE consumable_articles SET stock = ?", [Math.floor(groups / 10)]);

    let calls = 0;
    const perCall: string[] = [];
    setTransport({
      send: async (cmd, args) => {
        calls += 1;
        const t = performance.now();
        const answer = await host.transport.send(cmd, args);
        if (process.env.BENCH_TRACE) perCall.push(`${(performance.now() - t).toFixed(1)} ${String(args.query).slice(0, 60)}`);
        return answer;
      },
    });
    const times: number[] = [];
    let rows = 0;
    let roundTrips = 0;
    for (let run = 0; run < 5; run++) {
      calls = 0;
      const started = performance.now();
      rows = (await listStockMovementsGrouped()).length;
      times.push(performance.now() - started);
      roundTrips = calls;
    }
    times.sort((a, b) => a - b);
    if (process.env.BENCH_TRACE) console.log(perCall.slice(-calls).join("\n"));
    return { median: times[2], roundTrips, rows };
  } finally {
    await host.stop();
  }
}

for (const groups of [Number(process.env.BENCH_GROUPS ?? 20_000)]) {
  const { median, roundTrips, rows } = await measure(groups);
  console.log(
    `grouped history, ${groups} groups (${rows} rows): median ${median.toFixed(1)} ms` +
      `${groups === 20_000 ? " (goal < 300 ms)" : ""}, ${roundTrips} bridge round trips`,
  );
}
