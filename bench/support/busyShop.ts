// A data folder holding `years` years of a busy shop (none: a new shop's empty books) (bench/support/busyShopPlan.ts): the
// application's own initDatabase on a fresh folder through the real host in browser mode, then the
// rows in bulk, multi-row INSERTs with "?" parameters in one transaction per table, and the
// numbering counters brought up to the documents. The folder is cached under the temp folder, keyed
// by size and day (the dashboard's figures of the day depend on it); each caller gets a copy of it.
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../../tests/support/host";
import { ensureStockCounterTable, resyncSalesDocumentCounters } from "../../ui/data/counters";
import type { Executor } from "../../ui/data/database";
import { toLocalIsoDate } from "../../ui/data/dates";
import { getConsumablesDatabase } from "../../ui/data/handles";
import { initDatabase } from "../../ui/data/init";
import { buildMonthBuckets } from "../../ui/dashboard/services/dashboardData";
import { planBusyShop, type ShopCounts, type ShopPlan, type ShopSums, type Table } from "./busyShopPlan";

export interface BusyShop {
  home: string; // the HOME of a copy of the folder, for startHost or startWindow
  sums: ShopSums;
  counts: ShopCounts;
  bigClient: string;
}

export interface Stored {
  sums: ShopSums;
  counts: ShopCounts;
  bigClient: string;
}

// Parameters per statement: far below SQLite's limit, and a request body of a few hundred KB.
const PARAMETERS_PER_STATEMENT = 9_000;

async function insertTable(db: Executor, table: Table): Promise<void> {
  if (table.rows.length === 0) return;
  const perStatement = Math.max(1, Math.floor(PARAMETERS_PER_STATEMENT / table.columns.length));
  const row = `(${table.columns.map(() => "?").join(", ")})`;
  await db.transaction(async (tx) => {
    for (let start = 0; start < table.rows.length; start += perStatement) {
      const slice = table.rows.slice(start, start + perStatement);
      await tx.execute(`INSERT INTO ${table.name} (${table.columns.join(", ")}) VALUES ${Array(slice.length).fill(row).join(", ")}`, slice.flat());
    }
  });
}

// A new shop's books: nothing but what the first start writes.
function emptyPlan(now = new Date()): ShopPlan {
  const counts = { invoices: 0, invoiceLines: 0, payments: 0, expenses: 0, stockMovements: 0, deliveryNotes: 0, quotations: 0, clients: 0, bigClientLines: 0, supplierInvoices: 0 };
  const months = buildMonthBuckets(12, now).map((bucket) => ({ ym: bucket.ym, count: 0 }));
  const sums = { today: toLocalIsoDate(now), totalArticles: 0, lowStock: 0, entriesToday: 0, exitsToday: 0, cashBalance: 0, bankBalance: 0, bankAccountCount: 0, months };
  return { tables: [], links: [], sums, counts, stockGroups: { in: 0, out: 0 }, bigClient: "" };
}

export async function generate(home: string, years: number): Promise<Stored> {
  const started = performance.now();
  const plan = years > 0 ? planBusyShop(years) : emptyPlan();
  const host = await startHost({ home, keepFolder: true });
  try {
    const db = await initDatabase();
    const cdb = getConsumablesDatabase();
    // The start-up password off, so that the dashboard follows the waiting screen.
    await db.execute("UPDATE company_settings SET value = 'false' WHERE key = 'app_password_enabled'");
    for (const table of plan.tables) await insertTable(table.consumables ? cdb : db, table);
    for (const link of plan.links) await db.execute(link);
    await resyncSalesDocumentCounters(db);
    for (const [kind, last] of [["ENT", plan.stockGroups.in], ["SOR", plan.stockGroups.out]] as const) {
      await ensureStockCounterTable(kind, db);
      await db.execute(`UPDATE ${kind === "ENT" ? "entree_stock_counter" : "sortie_stock_counter"} SET last_number = ? WHERE id = 1`, [last]);
    }
    await db.select("PRAGMA wal_checkpoint(TRUNCATE)");
  } finally {
    await host.stop();
  }
  console.log(`busy shop, ${years} year(s): generated in ${((performance.now() - started) / 1000).toFixed(1)} s`, plan.counts);
  return { sums: plan.sums, counts: plan.counts, bigClient: plan.bigClient };
}

export function busyShopCache(years: number): string {
  return join(tmpdir(), `velmora-busy-shop-${years}y-${toLocalIsoDate()}-v3`);
}

// The cached folder of the size, generated when missing, and what it holds.
export function busyShopFacts(years: number): Stored {
  const cache = busyShopCache(years);
  const stamp = join(cache, "busy-shop.json");
  if (!existsSync(stamp)) {
    rmSync(cache, { recursive: true, force: true });
    mkdirSync(cache, { recursive: true });
    // In a process of its own: the data layer starts once per process, on one host.
    const child = spawnSync("npx", ["vite-node", "bench/support/shopGenerate.ts"], {
      cwd: join(__dirname, "../.."),
      env: { ...process.env, BENCH_SHOP_HOME: cache, BENCH_SHOP_YEARS: String(years) },
      stdio: ["ignore", "inherit", "inherit"],
    });
    if (child.status !== 0 || !existsSync(stamp)) throw new Error(`the busy shop of ${years} year(s) could not be generated`);
  }
  return JSON.parse(readFileSync(stamp, "utf8")) as Stored;
}

// A fresh copy of the cached folder, for one start.
export function busyShop(years: number): BusyShop {
  const stored = busyShopFacts(years);
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-pages-"));
  cpSync(join(busyShopCache(years), ".local"), join(home, ".local"), { recursive: true });
  return { home, ...stored };
}

// One start on the shop's folder, in a process of its own (the data layer starts once per process):
// the program's file check must pass and the dashboard's figures must equal the generator's sums.
// Throws with both sides when they differ.
export function checkShopStart(shop: BusyShop): void {
  const child = spawnSync("npx", ["vite-node", "bench/support/shopStart.ts"], {
    cwd: join(__dirname, "../.."),
    env: { ...process.env, BENCH_SHOP_HOME: shop.home, BENCH_SHOP_SUMS: JSON.stringify(shop.sums) },
    encoding: "utf8",
  });
  if (child.status !== 0 || !child.stdout.includes("shop start: ok")) {
    throw new Error(`the start on the busy shop's folder failed its checks:\n${child.stdout}${child.stderr}`);
  }
}
