// The print preview of a 300-line invoice in browser mode (headless Chromium, the real host):
// preview opened to pages painted (goal < 400 ms, one load and one measuring pass), buildPrintHtml
// (goal < 150 ms), and "Télécharger PDF" end to end through the scripted save dialog (goal < 3 s).
// Run: bench/run.sh printing
// (The functions given to page.evaluate run in the page and use its own `performance`.)
import { existsSync } from "node:fs";
import { join } from "node:path";
import { performance as clock } from "node:perf_hooks";
import { openJourneyPage, startJourney } from "../tests/support/journey";
import { initDatabase } from "../ui/data/init";

const LINES = 300;
const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";

async function main() {
  // The journeys' own set-up: host, browser and the printing test page, opened with the token.
  const journey = await startJourney("tests/e2e/pages/printing.tsx");
  try {
    const db = await initDatabase();
    await db.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Client', 'Gérant')");
    await db.execute(`${SERIES} INSERT INTO products (id, name, barcode, buy_price) SELECT n, 'Article ' || n, 'B' || n, 1 FROM seq`, [LINES]);
    await db.execute("INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, total_amount) VALUES (1, 'FC-00001', 1, '2024-01-02', 600, 114, 715)");
    await db.execute(
      `${SERIES} INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) SELECT 1, n, 1, 2, 2, 19 FROM seq`,
      [LINES],
    );
    const { page } = await openJourneyPage(journey, "/__test/printing.html");
    await page.waitForFunction(() => "showPreview" in window);

    const painted = await page.evaluate(async () => {
      const started = performance.now();
      (window as unknown as { showPreview: (k: string, i: number) => void }).showPreview("facture-client", 1);
      while (!document.querySelector('[data-testid="print-page"]')) await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => requestAnimationFrame(r));
      return { ms: performance.now() - started, pages: document.querySelectorAll('[data-testid="print-page"]').length };
    });
    console.log(`preview opened to pages painted: ${painted.ms.toFixed(0)} ms (${painted.pages} pages; goal < 400)`);

    const built = await page.evaluate(async () => {
      const { buildPrintHtml } = (window as unknown as { __printHtml?: { buildPrintHtml: (e: Element) => Promise<string> } }).__printHtml ?? {};
      if (!buildPrintHtml) return null;
      const started = performance.now();
      await buildPrintHtml(document.querySelector(".print-area")!);
      return performance.now() - started;
    });
    console.log(built === null ? "buildPrintHtml: not exposed by the page" : `buildPrintHtml: ${built.toFixed(0)} ms (goal < 150)`);

    const out = join(journey.folder, "facture.pdf");
    journey.answer({ dialog: "save", answer: out });
    const started = clock.now();
    await page.getByRole("button", { name: "Télécharger PDF" }).click();
    await page.getByRole("button", { name: "Télécharger PDF" }).and(page.locator(":enabled")).waitFor({ timeout: 60000 });
    console.log(`Télécharger PDF end to end: ${(clock.now() - started).toFixed(0)} ms (goal < 3000; written: ${existsSync(out)})`);
  } finally {
    await journey.stop();
  }
}

void main();
