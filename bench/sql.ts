// SQL bridge figures, side by side with the same statements run directly on SQLite in C++ in the
// same run (bench/sql_direct.cpp, on the same file):
//   median round trip of a one-row select through the bridge over HTTP (goal < 0.5 ms);
//   median time of a 10,000-row select (goal within 4x of direct SQLite).
// Run: bench/run.sh sql
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { Database } from "../ui/data/database";
import { MAIN_DATABASE_PATH } from "../ui/data/handles";
import { startHost } from "../tests/support/host";

const ROWS = 10_000;
const ONE_ROW_RUNS = 2000;
const FULL_RUNS = 30;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const root = resolve(__dirname, "..");
execFileSync("cmake", ["--build", join(root, "build"), "--target", "sql_direct"], { stdio: "ignore" });

const host = await startHost();
const db = await Database.load(MAIN_DATABASE_PATH);
await db.execute(
  "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, code TEXT, name TEXT, price REAL, stock INTEGER, created_at TEXT)",
);
await db.transaction(async (tx) => {
  for (let start = 1; start <= ROWS; start += 100) {
    const values: unknown[] = [];
    for (let id = start; id < start + 100; id++) {
      values.push(id, `ART-${id}`, `Article n° ${id} — désignation`, id * 1.125, id % 97, "2025-01-15 10:30:00");
    }
    await tx.execute(`INSERT INTO bench_rows VALUES ${Array(100).fill("(?, ?, ?, ?, ?, ?)").join(", ")}`, values);
  }
});

const oneRow: number[] = [];
for (let i = 0; i < ONE_ROW_RUNS; i++) {
  const t = performance.now();
  await db.select("SELECT * FROM bench_rows WHERE id = ?", [1 + (i % ROWS)]);
  oneRow.push(performance.now() - t);
}
const fullTable: number[] = [];
for (let i = 0; i < FULL_RUNS; i++) {
  const t = performance.now();
  const rows = await db.select("SELECT * FROM bench_rows");
  fullTable.push(performance.now() - t);
  if (rows.length !== ROWS) throw new Error(`expected ${ROWS} rows, got ${rows.length}`);
}

const direct = JSON.parse(
  execFileSync(join(root, "build", "sql_direct"), [
    join(host.dataDir, "gestion_commercial.db"),
    String(ONE_ROW_RUNS),
    String(FULL_RUNS),
  ]).toString(),
) as { oneRow: number; fullTable: number };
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
