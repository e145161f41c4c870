// The check of the database files at start, on a main file of 20 MB: what SQLite's quick check
// costs (the host's own check, from the moment the host is up to the verdict; the same check and the
// full integrity check timed in a process of their own, on the warm file), and `initDatabase` up to
// date on that file while the check runs beside it, then the verdict the application root asks for
// after it. Each start runs in a process of its own, since the data layer starts once per page.
// Run: bench/run.sh fileCheck
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { invoke } from "../ui/host/invoke";
import { readOutside } from "../tests/support/sqliteOutside";
import { loadAverage } from "./support/load";
import { median } from "./support/stats";

const TARGET_BYTES = 20 * 1024 * 1024;
const BATCH = 10_000;

// Invoices with three lines each and a note, until the main file holds 20 MB.
async function seed(home: string): Promise<void> {
  const host = await startHost({ home });
  const { initDatabase } = await import("../ui/data/init");
  const db = await initDatabase();
  await db.execute("INSERT INTO clients (societe, nom) VALUES ('Client', '')");
  await db.execute("INSERT INTO products (name, buy_price, sell_price) VALUES ('Article', 1, 2)");
  const file = join(host.dataDir, "gestion_commercial.db");
  for (let start = 0; statSync(file).size < TARGET_BYTES; start += BATCH) {
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?)
       INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, total_amount, notes)
       SELECT printf('FC-%07d', i), 1, '2024-01-01', 6, 1.14, 8.14, printf('Facture %07d, livraison à Sfax', i) FROM n`,
      [start + 1, start + BATCH],
    );
    await db.execute(
      `INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate)
       SELECT i.id, 1, 1, 2, 2, 19 FROM invoices i, (SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3)
       WHERE i.id > (SELECT COALESCE(MAX(invoice_id), 0) FROM invoice_items)`,
    );
    await db.select("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  await host.stop();
}

// One start. `verdictFirst`: the verdict is asked for as soon as the host is up (the check's own
// time); otherwise initDatabase runs at once, with the check beside it, and the verdict after it.
async function measureStart(home: string, verdictFirst: boolean): Promise<void> {
  // Loaded before the host starts, so that the start follows the host's own at once and meets the
  // check while it runs.
  const { initDatabase } = await import("../ui/data/init");
  const { judgeDataFiles } = await import("../ui/data/fileChecks");
  const host = await startHost({ home });
  const up = performance.now();
  const check = () => invoke("plugin:sql|check", { db: "sqlite:gestion_commercial.db" });
  if (verdictFirst) {
    const answer = await check();
    if (answer.damaged) throw new Error(`the file was found damaged: ${answer.detail}`);
    console.log(`measured=${performance.now() - up} after=0`);
    await host.stop();
    return;
  }
  await invoke("plugin:app|version"); // the page's connection, open by then
  const started = performance.now();
  await initDatabase();
  const elapsed = performance.now() - started;
  await judgeDataFiles();
  console.log(`measured=${elapsed} after=${performance.now() - started - elapsed} since=${started - up}`);
  await host.stop();
}

function startInChild(home: string, verdictFirst: boolean): { measured: number; after: number } {
  const child = spawnSync("npx", ["vite-node", "bench/fileCheck.ts"], {
    env: { ...process.env, BENCH_CHECK_HOME: home, BENCH_CHECK_FIRST: verdictFirst ? "1" : "" },
    encoding: "utf8",
  });
  const match = /measured=([\d.]+) after=([\d.]+)/.exec(child.stdout);
  if (!match) throw new Error(`start failed: ${child.stdout}${child.stderr}`);
  return { measured: Number(match[1]), after: Number(match[2]) };
}

function timedOutside(file: string, pragma: string): number {
  const time = (sql: string) => {
    const started = performance.now();
    const [[[answer]]] = readOutside(file, sql);
    if (String(answer) !== "ok" && answer !== 1) throw new Error(`${sql}: ${String(answer)}`);
    return performance.now() - started;
  };
  return time(pragma) - time("SELECT 1");
}

if (process.env.BENCH_CHECK_HOME) {
  await measureStart(process.env.BENCH_CHECK_HOME, process.env.BENCH_CHECK_FIRST === "1");
} else {
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-check-"));
  try {
    console.log(`load ${loadAverage()}`);
    await seed(home);
    const file = join(home, ".local", "share", "data.velmora", "gestion_commercial.db");
    console.log(`main file: ${(statSync(file).size / 1024 / 1024).toFixed(1)} MB`);
    startInChild(home, false); // the first start after the seed refreshes the counters; warms the cache
    const checks = Array.from({ length: 5 }, () => startInChild(home, true));
    const starts = Array.from({ length: 5 }, () => startInChild(home, false));
    const quick = Array.from({ length: 3 }, () => timedOutside(file, "PRAGMA quick_check"));
    const full = Array.from({ length: 3 }, () => timedOutside(file, "PRAGMA integrity_check"));
    const ms = (values: number[]) => `${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(", ")})`;
    console.log(`the host up to the check's verdict: median ${ms(checks.map((s) => s.measured))}`);
    console.log(`quick_check alone, python sqlite3 on the warm file: median ${ms(quick)}`);
    console.log(`integrity_check alone, the same: median ${ms(full)}`);
    console.log(`initDatabase up to date, the check beside it: median ${ms(starts.map((s) => s.measured))} (goal < 50 ms)`);
    console.log(`then the verdict the application root asks for: median ${ms(starts.map((s) => s.after))}`);
    console.log(`load ${loadAverage()}`);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
