// SQL bridge figures, side by side with the same statements run directly on SQLite in C++ in the
// same run (bench/sql_direct.cpp, on the same file):
//   median round trip of a one-row select through the bridge over HTTP (goal < 0.5 ms);
//   median time of a 10,000-row select (goal within 4x of direct SQLite).
// Run: bench/run.sh sql
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { Database } from "../ui/data/database";
import { MAIN_DATABASE_PATH } from "../ui/data/handles";
import { startHost } from "../tests/support/host";
import { ALL_ROWS_SQL, BENCH_ROWS as ROWS, fillBenchRows, ONE_ROW_SQL } from "./support/benchRows";
import { directSqlite } from "./support/directSqlite";
import { median } from "./support/stats";

const ONE_ROW_RUNS = 2000;
const FULL_RUNS = 30;

const host = await startHost();
const db = await Database.load(MAIN_DATABASE_PATH);
await fillBenchRows(db);

const oneRow: number[] = [];
for (let i = 0; i < ONE_ROW_RUNS; i++) {
  const t = performance.now();
  await db.select(ONE_ROW_SQL, [1 + (i % ROWS)]);
  oneRow.push(performance.now() - t);
}
const fullTable: number[] = [];
for (let i = 0; i < FULL_RUNS; i++) {
  const t = performance.now();
  const rows = await db.select(ALL_ROWS_SQL);
  fullTable.push(performance.now() - t);
  if (rows.length !== ROWS) throw new Error(`expected ${ROWS} rows, got ${rows.length}`);
}

const direct = directSqlite(join(host.dataDir, "gestion_commercial.db"), ONE_ROW_RUNS, FULL_RUNS);
await host.stop();

const bridgeOne = median(oneRow);
const bridgeFull = median(fullTable);
console.log(
  `one-row select: bridge ${bridgeOne.toFixed(3)} ms, direct ${direct.oneRow.toFixed(4)} ms, ` +
    `ratio ${(bridgeOne / direct.oneRow).toFixed(0)}x (goal: bridge < 0.5 ms)`,
);
console.log(
  `${ROWS}-row select: bridge ${bridgeFull.toFixed(2)} ms, direct ${direct.fullTable.toFixed(2)} ms, ` +
    `ratio ${(bridgeFull / direct.fullTable).toFixed(1)}x (goal < 4x)`,
);
