// The statistics and the reports page over three years of 10,000 invoices (50,000 lines) and 10,000
// expenses, in browser mode against the real host: one full statistics load of each page (its
// loaders together, goal < 300 ms), regrouping the loaded series by month and by year without a
// reload (goal < 50 ms), and a 10,000-row "Liste des factures" from "Afficher" to its last row
// painted in headless Chromium (goal < 1.5 s).
// Run: bench/run.sh statistics
// (The function given to page.evaluate runs in the page and uses its own `performance`.)
import { performance as clock } from "node:perf_hooks";
import { launchBrowser, openApp } from "../tests/support/browser";
import { startHost } from "../tests/support/host";
import { bundleTestPage, openTestPage } from "../tests/support/testPage";
import { initDatabase } from "../ui/data/init";
import type { StatisticsSummary } from "../ui/reports/services/statisticsQueries";
import { purchaseStatisticsConfig, salesStatisticsConfig, type StatisticsConfig } from "../ui/reports/screens/statistics/statisticsConfig";
import { groupStatisticsSeries, statisticsChartPoints } from "../ui/reports/screens/statistics/statisticsSeries";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const RUNS = 5;
const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const DAY = "date('2022-01-01', '+' || (n % 1095) || ' days')";

async function fullLoad(config: StatisticsConfig): Promise<StatisticsSummary> {
  const range = { from: "", to: "" };
  const [summary] = await Promise.all([
    config.loadGlobal(range),
    config.loadByEntity(range),
    config.loadByArticle(range),
    config.loadByLibelle ? config.loadByLibelle(range) : Promise.resolve([]),
  ]);
  return summary;
}

const [host, browser, bundle] = await Promise.all([startHost(), launchBrowser(), bundleTestPage("tests/e2e/pages/reports.tsx")]);
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO products (id, name, category, buy_price, sell_price) SELECT n, 'Article ' || n, 'Cat ' || (n % 10), 1, 10 FROM seq`, [200]);
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [500]);
  await db.execute(`${SERIES} INSERT INTO fournisseurs (id, societe) SELECT n, 'Fournisseur ' || n FROM seq`, [100]);
  await db.execute(
    `${SERIES} INSERT INTO invoices (id, document_number, client_id, date, status, subtotal, tva_amount, total_amount)
     SELECT n, 'FC-' || printf('%06d', n), 1 + n % 500, ${DAY}, 'unpaid', 100, 19, 120 FROM seq`,
    [10_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate)
     SELECT 1 + (n - 1) / 5, 1 + n % 200, 1, 20, 20, 19 FROM seq`,
    [50_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date, total_amount) SELECT n, 'FF-' || n, 1 + n % 100, ${DAY}, 500 FROM seq`,
    [1_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO depenses (date, compte, libelle, montant_ttc, valeur_tva, type_reglement, supplier_invoice_id)
     SELECT ${DAY}, 'caisse', 'Libellé ' || (n % 40), 119, 19, 'cash', CASE WHEN n % 10 = 0 THEN 1 + n % 1000 END FROM seq`,
    [10_000],
  );

  for (const config of [salesStatisticsConfig, purchaseStatisticsConfig]) {
    const loads: number[] = [];
    let summary: StatisticsSummary | null = null;
    for (let run = 0; run < RUNS; run++) {
      const started = clock.now();
      summary = await fullLoad(config);
      loads.push(clock.now() - started);
    }
    const regroups: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      const started = clock.now();
      for (const groupBy of ["month", "year"] as const) {
        groupStatisticsSeries(summary, groupBy);
        statisticsChartPoints(summary, groupBy);
      }
      regroups.push(clock.now() - started);
    }
    console.log(
      `${config.title}: full load median ${median(loads).toFixed(1)} ms (goal < 300 ms), ${summary!.series.length} days; ` +
        `regrouping by month and year median ${median(regroups).toFixed(2)} ms (goal < 50 ms)`,
    );
  }

  const { page } = await openApp(browser, host.url);
  await openTestPage(page, host.url, "/__test/reports.html", bundle);
  await page.getByRole("radio", { name: "Liste des factures", exact: true }).check();
  const shown: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    shown.push(
      await page.evaluate(async () => {
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const button = [...document.querySelectorAll("button")].find((each) => each.textContent?.trim() === "Afficher")!;
        const rows = () => document.querySelector('[role="region"][aria-label="Liste des factures"] tbody')?.children.length ?? 0;
        const started = performance.now();
        button.click();
        while (!button.disabled) await new Promise((resolve) => setTimeout(resolve, 0));
        while (button.disabled || rows() !== 10_000) await frame();
        await frame();
        return performance.now() - started;
      }),
    );
  }
  console.log(`Liste des factures, 10,000 rows from "Afficher" to painted: median ${median(shown).toFixed(0)} ms (goal < 1500 ms)`);
} finally {
  await browser.close();
  await host.stop();
}
