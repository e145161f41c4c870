// The portfolio views and the opening-situation page in browser mode over 15,000 incoming
// instruments (5,000 in each of the three statuses, two in three cheques, all but 1,000 from
// receipts; the other 1,000 are opening items): each view's list and its bridge round trips
// (goal < 200 ms, one round trip), a type change of the portfolio history from "Traite" to
// "Chèque" until its 10,000 rows are painted in headless Chromium (goal < 300 ms), and the opening
// list's text filter typed one key at a time, each key until painted (goal < 100 ms).
// BENCH_BASELINE_DIR=PATH names a checkout of an earlier version (with its node_modules): its test
// page is then opened in turn with this one on the same host, and the history type change timed on
// each.
// Run: bench/run.sh portfolio
// (The functions given to page.evaluate run in the page and use its own `performance`.)
import { performance as clock } from "node:perf_hooks";
import { launchBrowser, openApp } from "../tests/support/browser";
import { startHost } from "../tests/support/host";
import { bundleTestPage, openTestPage } from "../tests/support/testPage";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { listInstrumentsByStatus, type InstrumentStatus } from "../ui/treasury/instruments/instruments";
import { openedList } from "../ui/data/testing/listedRows";
import type { Page } from "playwright-core";
import { median } from "./support/stats";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const PER_STATUS = 5_000;
const OPENING = 1_000;
const RUNS = 5;
const DAY = "date('2024-01-01', '+' || (n % 365) || ' days')";

const PAGE = "tests/e2e/pages/portfolio.tsx";
const baselineDir = process.env.BENCH_BASELINE_DIR;
const [host, browser, bundle, baselineBundle] = await Promise.all([
  startHost(),
  launchBrowser(),
  bundleTestPage(PAGE),
  baselineDir ? bundleTestPage(`${baselineDir}/${PAGE}`) : null,
]);

// The portfolio history opened on a page of its own, listing every instrument.
async function openHistory(pageBundle: typeof bundle, total: number): Promise<Page> {
  const { page } = await openApp(browser, host.url);
  await openTestPage(page, host.url, "/__test/portfolio.html", pageBundle);
  page.on("console", (message) => {
    if (message.type() === "error") console.error(`page ${pageBundle === bundle ? "this version" : "baseline"}: ${message.text()}`);
  });
  // Its 5,000 rows behind the dialog take seconds to appear under load; that first paint is not timed.
  await page.getByRole("heading", { name: "Portefeuille", exact: true }).waitFor({ timeout: 120_000 });
  await page.getByRole("button", { name: "Historique" }).click({ timeout: 120_000 });
  await page.getByTestId("history-count").filter({ hasText: String(total) }).waitFor({ timeout: 120_000 });
  return page;
}

// From "Traite" to "Chèque" until the count reads `expected` over rows (not the one loading row)
// and a frame has been painted after them, whether the page renders every row or only some.
async function timeTypeChange(page: Page, traites: number, expected: number): Promise<number> {
  await page.selectOption("#history-type", "traite");
  await page.getByTestId("history-count").filter({ hasText: String(traites) }).waitFor({ timeout: 60_000 });
  return page.evaluate(async (count) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const select = document.getElementById("history-type") as HTMLSelectElement;
    const shown = () =>
      document.querySelector('[data-testid="history-count"]')?.textContent?.startsWith(`${count} `) === true &&
      (document.querySelector<HTMLTableSectionElement>('[role="dialog"] tbody')?.rows.length ?? 0) > 1;
    const started = performance.now();
    select.value = "check";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    while (!shown()) {
      if (performance.now() - started > 60_000) throw new Error(`not shown: ${document.querySelector('[role="dialog"]')?.textContent?.slice(0, 400)}`);
      await frame();
    }
    await frame();
    return performance.now() - started;
  }, expected);
}
try {
  const db = await initDatabase();
  for (const name of ["Courant", "Épargne", "Dépôts"]) {
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, 'BIAT', '0001', 'Velmora', 'associe', 1000)`,
      [name],
    );
  }
  const total = 3 * PER_STATUS;
  await db.execute(
    `${SERIES} INSERT INTO recettes (id, date, libelle, montant, payment_method) SELECT n, ${DAY}, 'Recette ' || n, 10 + n % 90, 'check' FROM seq`,
    [total - OPENING],
  );
  await db.execute(
    `${SERIES} INSERT INTO portefeuille_items (recette_id, type, reference, client_name, amount, payment_date, due_date, bank, status, bank_account_id)
     SELECT CASE WHEN n <= ? THEN n END, CASE WHEN n % 3 = 0 THEN 'traite' ELSE 'check' END, 'REF-' || n, 'Client ' || (n % 400),
            10 + n % 90, ${DAY}, date(${DAY}, '+30 days'), 'STB',
            CASE n % 3 WHEN 0 THEN 'en_portefeuille' WHEN 1 THEN 'en_banque' ELSE 'impaye' END, CASE WHEN n % 3 != 0 THEN 1 + n % 3 END
     FROM seq`,
    [total, total - OPENING],
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  for (const status of ["en_portefeuille", "en_banque", "impaye"] as InstrumentStatus[]) {
    let rows = 0;
    const times: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      calls = 0;
      const started = clock.now();
      rows = (await openedList(listInstrumentsByStatus(status)))[0].count;
      times.push(clock.now() - started);
    }
    console.log(`view list "${status}", ${rows} instruments: median ${median(times).toFixed(1)} ms (goal < 200 ms), ${calls} bridge round trip(s)`);
  }

  // The host serves one page at a time: with a baseline, each run opens this version's page and
  // the baseline's in turn.
  let page = await openHistory(bundle, total);
  const historyTimes: number[] = [];
  const baselineTimes: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    historyTimes.push(await timeTypeChange(page, total / 3, (2 * total) / 3));
    if (baselineBundle) {
      await page.context().close();
      const baselinePage = await openHistory(baselineBundle, total);
      baselineTimes.push(await timeTypeChange(baselinePage, total / 3, (2 * total) / 3));
      await baselinePage.context().close();
      page = await openHistory(bundle, total);
    }
  }
  const rendered = await page.locator('[role="dialog"] tbody tr[aria-rowindex]').count();
  console.log(
    `history type change, ${(2 * total) / 3} rows listed of ${total} (${rendered} rendered): ` +
      `median ${median(historyTimes).toFixed(0)} ms (goal < 300 ms)`,
  );
  // What no rendering can save: the same rows read from the page, answer downloaded and parsed.
  const queryTimes = await page.evaluate(async (runs) => {
    const { instrumentHistory } = window as unknown as { instrumentHistory: (type: string) => Promise<unknown[]> };
    const times: number[] = [];
    for (let run = 0; run < runs; run++) {
      const started = performance.now();
      await instrumentHistory("check");
      times.push(performance.now() - started);
    }
    return times;
  }, RUNS);
  console.log(`  of which the history read from the page: median ${median(queryTimes).toFixed(0)} ms`);
  if (baselineBundle) {
    const ratio = median(historyTimes) / median(baselineTimes);
    console.log(`  the same, baseline: median ${median(baselineTimes).toFixed(0)} ms; ratio ${ratio.toFixed(3)}`);
  }
  await page.keyboard.press("Escape");

  await page.click("#show-ancienne-situation");
  await page.locator("[data-opening-id]").nth(OPENING - 1).waitFor({ timeout: 60_000 });
  const keyTimes: number[] = await page.evaluate(async (text) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const input = document.querySelector<HTMLInputElement>('input[placeholder="Filtrer client, réf…"]')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    const times: number[] = [];
    for (let length = 1; length <= text.length; length++) {
      const started = performance.now();
      setValue.call(input, text.slice(0, length));
      input.dispatchEvent(new Event("input", { bubbles: true }));
      await frame();
      await frame();
      times.push(performance.now() - started);
    }
    return times;
  }, "Client 12");
  const shown = await page.locator("[data-opening-id]").count();
  console.log(
    `opening list text filter, ${OPENING} opening items, "Client 12" typed (${shown} left): ` +
      `median ${median(keyTimes).toFixed(1)} ms, worst ${Math.max(...keyTimes).toFixed(1)} ms per key (goal < 100 ms)`,
  );
} finally {
  await browser.close();
  await host.stop();
}
