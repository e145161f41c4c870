// Process start to the dashboard painted with its figures, in browser mode (headless Chromium),
// on an empty database and on one holding 10,000 customer invoices.
// Run: bench/run.sh startup
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import type { Browser } from "playwright-core";
import { Database } from "../ui/data/database";
import { MAIN_DATABASE_PATH } from "../ui/data/handles";
import { launchBrowser } from "../tests/support/browser";
import { startHost } from "../tests/support/host";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// One start of the application on `home`: from spawning the host to the dashboard's heading, which
// is drawn once every figure has been read. The browser tab is opened beforehand (not the
// application's cost). Also answers the part spent in the page, from its navigation start.
async function startToDashboard(browser: Browser, home: string): Promise<{ total: number; inPage: number }> {
  const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis" });
  const page = await context.newPage();
  const started = performance.now();
  const host = await startHost({ home });
  await page.goto(host.url);
  await page.locator("main").getByRole("heading", { name: "Tableau de bord" }).waitFor({ timeout: 30000 });
  const total = performance.now() - started;
  const inPage = (await page.evaluate("performance.now()")) as number;
  await context.close();
  await host.stop();
  return { total, inPage };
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
for (const invoices of [0, 10000]) {
  const home = await prepare(browser, invoices);
  await startToDashboard(browser, home); // warm the file cache
  const times: { total: number; inPage: number }[] = [];
  for (let i = 0; i < runs; i++) times.push(await startToDashboard(browser, home));
  const totals = times.map((t) => t.total);
  console.log(
    `start to dashboard, ${invoices} invoices: median ${median(totals).toFixed(0)} ms, ` +
      `range ${Math.min(...totals).toFixed(0)}–${Math.max(...totals).toFixed(0)} ms, ` +
      `of which in the page ${median(times.map((t) => t.inPage)).toFixed(0)} ms (goal < 1000 ms)`,
  );
  rmSync(home, { recursive: true, force: true });
}
await browser.close();
