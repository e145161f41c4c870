// Process start to the dashboard painted with its figures, in browser mode (headless Chromium),
// on an empty database and on one holding 10,000 customer invoices; then the size of every script
// of the build and the scripts the first paint loaded.
// BENCH_BASELINE=PATH names another build of the program (an earlier version): both are then
// started in turn on the same data, and their figures are printed side by side with the ratio.
// Run: bench/run.sh startup
import { gzipSync } from "node:zlib";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import type { Browser } from "playwright-core";
import { Database } from "../ui/data/database";
import { MAIN_DATABASE_PATH } from "../ui/data/handles";
import { launchBrowser } from "../tests/support/browser";
import { startHost, VELMORA_EXECUTABLE } from "../tests/support/host";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// One start of the application on `home`: from spawning the host to the dashboard's heading, which
// is drawn once every figure has been read. The browser tab is opened beforehand (not the
// application's cost). Also answers the part spent in the page, from its navigation start.
interface Start {
  total: number;
  inPage: number;
  scripts: string[]; // the scripts the page had loaded when the dashboard was painted
}

async function startToDashboard(browser: Browser, home: string, executable: string): Promise<Start> {
  const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis" });
  const page = await context.newPage();
  const started = performance.now();
  const host = await startHost({ home, executable });
  await page.goto(host.url);
  await page.locator("main").getByRole("heading", { name: "Tableau de bord" }).waitFor({ timeout: 30000 });
  const total = performance.now() - started;
  const inPage = (await page.evaluate("performance.now()")) as number;
  const scripts = (await page.evaluate(
    `performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.endsWith(".js")).map((n) => n.slice(n.lastIndexOf("/") + 1))`,
  )) as string[];
  await context.close();
  await host.stop();
  return { total, inPage, scripts };
}

// A data folder made by a first start, with the start-up password switched off so the dashboard
// follows the waiting screen, and `invoices` invoices spread over the last two years.
async function prepare(browser: Browser, invoices: number): Promise<string> {
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const host = await startHost({ home });
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(host.url);
  await page.locator("#app-password").waitFor({ timeout: 30000 });
  await context.close();
  const db = await Database.load(MAIN_DATABASE_PATH);
  await db.execute("UPDATE company_settings SET value = 'false' WHERE key = 'app_password_enabled'");
  if (invoices > 0) {
    const { lastInsertId: client } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Banc', 'Essai')");
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
       INSERT INTO invoices (document_number, client_id, date, status, subtotal, tva_amount, total_amount)
       SELECT 'FC-' || printf('%05d', i), ?, date('now', '-' || (i % 730) || ' days'), 'unpaid', 100, 19, 120 FROM n`,
      [invoices, client],
    );
  }
  await host.stop();
  return home;
}

const browser = await launchBrowser();
const runs = 5;
const builds: Array<[string, string]> = [["this build", VELMORA_EXECUTABLE]];
if (process.env.BENCH_BASELINE) builds.push(["baseline", process.env.BENCH_BASELINE]);
let firstPaint: string[] = [];
for (const invoices of [0, 10000]) {
  const prepared = await prepare(browser, invoices);
  // Each build starts on its own copy: a version with other start-up steps stamps the file for
  // itself, and each would then give the other the full schema run at every start.
  const homes = new Map<string, string>(
    builds.map(([name], i) => {
      if (i === 0) return [name, prepared];
      const copy = mkdtempSync(join(tmpdir(), "velmora-bench-"));
      cpSync(prepared, copy, { recursive: true });
      return [name, copy];
    }),
  );
  const times = new Map<string, Start[]>(builds.map(([name]) => [name, []]));
  // The first start warms the file cache and stamps the copy.
  for (const [name, executable] of builds) await startToDashboard(browser, homes.get(name)!, executable);
  // The builds take turns, so that a change of the machine's load touches both alike.
  for (let i = 0; i < runs; i++) {
    for (const [name, executable] of builds) {
      times.get(name)!.push(await startToDashboard(browser, homes.get(name)!, executable));
    }
  }
  const medians = new Map<string, number>();
  for (const [name] of builds) {
    const starts = times.get(name)!;
    const totals = starts.map((t) => t.total);
    medians.set(name, median(totals));
    if (name === "this build") firstPaint = starts[0].scripts;
    console.log(
      `${name}: start to dashboard, ${invoices} invoices: median ${median(totals).toFixed(0)} ms, ` +
        `range ${Math.min(...totals).toFixed(0)}–${Math.max(...totals).toFixed(0)} ms, ` +
        `of which in the page ${median(starts.map((t) => t.inPage)).toFixed(0)} ms (goal < 700 ms)`,
    );
  }
  if (medians.has("baseline")) {
    console.log(`  ratio this build / baseline: ${(medians.get("this build")! / medians.get("baseline")!).toFixed(2)}`);
  }
  for (const home of homes.values()) rmSync(home, { recursive: true, force: true });
}
await browser.close();

// Every script of the build (this build's dist/), raw and compressed, and those of the first paint.
const assets = join(process.cwd(), "dist", "assets");
let firstPaintGzip = 0;
for (const file of readdirSync(assets).filter((f) => f.endsWith(".js")).sort()) {
  const bytes = readFileSync(join(assets, file));
  const gzip = gzipSync(bytes).length;
  const loaded = firstPaint.includes(file);
  if (loaded) firstPaintGzip += gzip;
  console.log(`  ${file}: ${(bytes.length / 1024).toFixed(1)} KB, ${(gzip / 1024).toFixed(1)} KB gzip${loaded ? " (first paint)" : ""}`);
}
console.log(`first-paint scripts: ${firstPaint.join(", ")}: ${(firstPaintGzip / 1024).toFixed(1)} KB gzip (goal < 200 KB)`);
