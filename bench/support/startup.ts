// Starts of the application on a prepared data folder, shared by the start-up benchmarks: a data
// folder whose dashboard follows the waiting screen, and one start in browser mode timed from
// spawning the host to the dashboard's heading.
import { cpSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import type { Browser } from "playwright-core";
import { Database } from "../../ui/data/database";
import { MAIN_DATABASE_PATH } from "../../ui/data/handles";
import { startHost } from "../../tests/support/host";

// One start of the application on `home`: from spawning the host to the dashboard's heading, which
// is drawn once every figure has been read. The browser tab is opened beforehand (not the
// application's cost). Also answers the part spent in the page, from its navigation start.
export interface Start {
  total: number;
  inPage: number;
  scripts: string[]; // the scripts the page had loaded when the dashboard was painted
}

export async function startToDashboard(browser: Browser, home: string, executable: string): Promise<Start> {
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
export async function prepare(browser: Browser, invoices: number): Promise<string> {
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

// A data folder for each build, the first build's the prepared one itself: a version with other
// start-up steps stamps the file for itself, and builds sharing one folder would give each other
// the full schema run at every start.
export function homesPerBuild(prepared: string, builds: ReadonlyArray<readonly [string, string]>): Map<string, string> {
  return new Map(
    builds.map(([name], i) => {
      if (i === 0) return [name, prepared];
      const copy = mkdtempSync(join(tmpdir(), "velmora-bench-"));
      cpSync(prepared, copy, { recursive: true });
      return [name, copy];
    }),
  );
}
