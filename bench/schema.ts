// initDatabase in browser mode: on an empty data folder (a fresh start, both files created and
// migrated), and on an up-to-date database of 10,000 invoices with three lines each.
// Each start runs in a process of its own, since the data layer starts once per page; its
// connection to the host is opened first by one empty invocation, as a page has by then loaded its
// scripts from the host (Node's first fetch alone costs about 50 ms).
// BENCH_BASELINE_DIR=PATH names a checkout of an earlier version (with its node_modules): its data
// layer then starts in turn with this one on copies of the same up-to-date file (the first start
// of each is its full run, which stamps the copy), and the ratio is printed.
// Run: bench/run.sh schema
import { spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { median } from "./support/stats";

const INVOICES = 10_000;
const SEED = [
  "INSERT INTO clients (societe, nom) VALUES ('Client', '')",
  "INSERT INTO products (name, buy_price, sell_price) VALUES ('Article', 1, 2)",
  `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES})
   INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, total_amount)
   SELECT printf('FC-%05d', i), 1, '2024-01-01', 6, 1.14, 8.14 FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES * 3})
   INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate)
   SELECT (i + 2) / 3, 1, 1, 2, 2, 19 FROM n`,
];

// One start: prints the time initDatabase took, in milliseconds.
async function measureStart(home: string, seed: boolean): Promise<void> {
  const host = await startHost({ home });
  const { initDatabase } = await import("../ui/data/init");
  const { invoke } = await import("../ui/host/invoke");
  await invoke("plugin:app|version");
  const started = performance.now();
  const db = await initDatabase();
  const elapsed = performance.now() - started;
  if (seed) for (const sql of SEED) await db.execute(sql);
  await host.stop();
  console.log(`elapsed=${elapsed}`);
}

function startInChild(home: string, seed: boolean, cwd = process.cwd()): number {
  const child = spawnSync("npx", ["vite-node", "bench/schema.ts"], {
    cwd,
    env: { ...process.env, BENCH_SCHEMA_HOME: home, BENCH_SCHEMA_SEED: seed ? "1" : "" },
    encoding: "utf8",
  });
  const match = /elapsed=([\d.]+)/.exec(child.stdout);
  if (!match) throw new Error(`start failed: ${child.stdout}${child.stderr}`);
  return Number(match[1]);
}

if (process.env.BENCH_SCHEMA_HOME) {
  await measureStart(process.env.BENCH_SCHEMA_HOME, process.env.BENCH_SCHEMA_SEED === "1");
} else {
  const baseline = process.env.BENCH_BASELINE_DIR;
  const fresh: number[] = [];
  const upToDate: number[] = [];
  const baselineUpToDate: number[] = [];
  for (let run = 0; run < 3; run++) {
    const home = mkdtempSync(join(tmpdir(), "velmora-bench-schema-"));
    fresh.push(startInChild(home, run === 0));
    if (run === 0) {
      // The baseline starts on its own copy: a version with other steps stamps the file for itself,
      // and each would then give the other the full run.
      const copy = mkdtempSync(join(tmpdir(), "velmora-bench-schema-"));
      cpSync(home, copy, { recursive: true });
      for (let i = 0; i < 5; i++) {
        upToDate.push(startInChild(home, false));
        if (baseline) baselineUpToDate.push(startInChild(copy, false, baseline));
      }
      rmSync(copy, { recursive: true, force: true });
    }
    rmSync(home, { recursive: true, force: true });
  }
  console.log(`up-to-date starts: ${upToDate.map((v) => v.toFixed(0)).join(", ")}${baseline ? `; baseline ${baselineUpToDate.map((v) => v.toFixed(0)).join(", ")}` : ""}`);
  console.log(`initDatabase, fresh start on an empty folder: median ${median(fresh).toFixed(1)} ms (goal < 1000 ms)`);
  console.log(
    `initDatabase, up to date with ${INVOICES} invoices and their lines: median ${median(upToDate).toFixed(1)} ms (goal < 50 ms)`,
  );
  if (baseline) {
    const ratio = median(upToDate) / median(baselineUpToDate);
    console.log(`  the same, baseline: median ${median(baselineUpToDate).toFixed(1)} ms; ratio ${ratio.toFixed(2)}`);
  }
}
