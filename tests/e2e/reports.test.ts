import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import type { Worker } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/reports.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  const { lastInsertId: client } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  for (const [number, date, total] of [
    ["FC-00001", "2024-03-05", 119],
    ["FC-00002", "2024-04-10", 238.5],
  ] as const) {
    await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, status, subtotal, tva_amount, total_amount) VALUES (?, ?, ?, 'unpaid', ?, ?, ?)",
      [number, client, date, total / 1.19, total - total / 1.19, total],
    );
  }
});

afterAll(() => journey?.stop());

it("shows reports, exports the one on screen and reports a failing one", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/reports.html");
  const { execute } = pageChecks(page);
  const { answer, folder } = journey;
  await page.getByRole("heading", { name: "États" }).waitFor();
  expect(await page.getByRole("radio", { name: "Liste des factures payées" }).isChecked()).toBe(true);
  expect(await page.locator("table").count()).toBe(0);
  const display = page.getByRole("button", { name: "Afficher" });
  const exportButton = page.getByRole("button", { name: "Exporter Excel" });

  await page.getByRole("radio", { name: "Fiche client" }).check();
  expect(await display.isDisabled()).toBe(true);

  await page.getByRole("radio", { name: "Liste des factures", exact: true }).check();
  await display.click();
  const invoices = page.getByRole("region", { name: "Liste des factures" });
  await invoices.getByText("2 lignes").waitFor();
  expect(await invoices.getByRole("row", { name: /FC-00002/ }).innerText()).toContain("238.500 TND");

  // Another kind chosen: the table stays, the export waits for its display.
  await page.getByRole("radio", { name: "Liste des bons de livraison" }).check();
  expect(await invoices.isVisible()).toBe(true);
  expect(await exportButton.isDisabled()).toBe(true);
  await page.getByRole("radio", { name: "Liste des factures", exact: true }).check();

  // A cancelled save dialog writes nothing and shows nothing.
  answer({ dialog: "save", answer: null });
  await exportButton.click();
  await expect.poll(() => exportButton.isEnabled()).toBe(true);
  expect(readdirSync(folder).filter((name) => name.endsWith(".xlsx"))).toEqual([]);
  expect(await page.getByRole("alert").count()).toBe(0);

  const chosen = join(folder, "factures.xlsx");
  answer({ dialog: "save", answer: chosen });
  await exportButton.click();
  await expect.poll(() => existsSync(chosen)).toBe(true);
  await expect.poll(() => exportButton.isEnabled()).toBe(true);
  const book = JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", chosen], { encoding: "utf8" })) as {
    values: unknown[][];
  };
  const flat = book.values.flat();
  expect(flat).toContain("Liste des factures");
  expect(flat).toEqual(expect.arrayContaining(["FC-00001", "FC-00002", 238.5]));
  expect(await page.getByRole("alert").count()).toBe(0);

  // A report whose table is gone fails with the host's message, and the table goes.
  await execute("ALTER TABLE invoices RENAME TO invoices_away");
  try {
    await display.click();
    await page.getByRole("alert").getByText(/no such table: invoices/).waitFor();
    expect(await invoices.count()).toBe(0);
  } finally {
    await execute("ALTER TABLE invoices_away RENAME TO invoices");
  }
  expect(errors.filter((text) => !text.startsWith("Failed to load report:"))).toEqual([]);
});

it("keeps only the lines in view of a long report in the page, and shows the others as it scrolls", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/reports.html");
  const { execute } = pageChecks(page);
  await execute(
    `INSERT INTO invoices (document_number, client_id, date, status, subtotal, tva_amount, total_amount)
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
     SELECT printf('FL-%05d', i), (SELECT MIN(id) FROM clients), '2024-05-01', 'unpaid', 100, 19, 119 FROM n`,
  );
  await page.getByRole("radio", { name: "Liste des factures", exact: true }).check();
  await page.getByRole("button", { name: "Afficher" }).click();
  const report = page.getByRole("region", { name: "Liste des factures" });
  await report.getByText("402 lignes").waitFor();
  const lines = report.locator("tbody tr[data-index]");
  await lines.first().waitFor();
  expect(await lines.count()).toBeLessThan(100);

  // The last line (under the heading row) comes into the page once scrolled to.
  await page.locator("main").evaluate((main) => main.scrollTo(0, main.scrollHeight));
  await report.locator('tbody tr[aria-rowindex="403"]').waitFor();
  expect(await lines.count()).toBeLessThan(100);
  expect(errors).toEqual([]);
});

it("answers clicks while a large report is exported, and a second click starts no second export", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/reports.html");
  const { execute } = pageChecks(page);
  await execute(
    `INSERT INTO invoices (document_number, client_id, date, status, subtotal, tva_amount, total_amount)
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
     SELECT printf('FG-%06d', i), (SELECT MIN(id) FROM clients), date('2021-01-01', '+' || (i % 1800) || ' days'), 'unpaid', 100, 19, 119 FROM n`,
  );
  const workers: Worker[] = [];
  page.on("worker", (worker) => workers.push(worker));
  await page.getByRole("radio", { name: "Liste des factures", exact: true }).check();
  await page.getByRole("button", { name: "Afficher" }).click();
  const report = page.getByRole("region", { name: "Liste des factures" });
  await report.getByText(/^50\d{3} lignes$/).waitFor();

  const chosen = join(journey.folder, "cinquante-mille.xlsx");
  journey.answer({ dialog: "save", answer: chosen }, { dialog: "save", answer: join(journey.folder, "second.xlsx") });
  const exportButton = page.getByRole("button", { name: "Exporter Excel" });
  const saveDialogs = () => journey.dialogs().filter((record) => record.dialog === "save").length;
  const before = saveDialogs();
  await exportButton.dblclick();
  // The page takes the click on another report while the workbook is built: the choice shows
  // before the save dialog is asked.
  await page.getByRole("radio", { name: "Liste des bons de livraison" }).check();
  expect(await page.getByRole("radio", { name: "Liste des bons de livraison" }).isChecked()).toBe(true);
  expect(saveDialogs()).toBe(before);
  expect(existsSync(chosen)).toBe(false);

  await expect.poll(() => existsSync(chosen)).toBe(true);
  await expect.poll(() => exportButton.locator(".animate-spin").count()).toBe(0);
  expect(saveDialogs()).toBe(before + 1);
  expect(workers).toHaveLength(1);
  expect(readdirSync(journey.folder).filter((name) => name === "second.xlsx")).toEqual([]);
  expect(errors).toEqual([]);
  await execute("DELETE FROM invoices WHERE document_number LIKE 'FG-%'");
});
