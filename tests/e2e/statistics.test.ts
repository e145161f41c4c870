import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/statistics.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  const { lastInsertId: client } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  const { lastInsertId: other } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Olivier Sud', 'Sami')");
  for (const [number, who, date, ht, ttc] of [
    ["FC-00001", client, "2023-11-10", 100, 120],
    ["FC-00002", client, "2024-02-03", 50, 60.5],
    ["FC-00003", other, "2024-02-20", 10, 12.9],
  ] as const) {
    await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) VALUES (?, ?, ?, ?, ?, 1, ?)",
      [number, who, date, ht, ttc - ht - 1, ttc],
    );
  }
  await db.execute(
    "INSERT INTO depenses (date, compte, libelle, montant_ttc, valeur_tva, type_reglement) VALUES ('2024-02-05', 'caisse', 'Loyer', 119, 19, 'cash')",
  );
});

afterAll(() => journey?.stop());

it("shows sales and purchase statistics by period, client and label", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/statistics.html");
  await page.getByRole("heading", { name: "Statistiques de vente" }).waitFor();
  const card = (title: string) => page.getByRole("group", { name: title });
  await card("Nombre de factures").getByText("3").waitFor();
  expect(await card("Total TTC").innerText()).toContain("193.400 TND");

  // By month: the chart oldest first, the table newest first; by year, two rows.
  const bars = () => page.getByTestId("statistics-chart").locator("svg > g text").allTextContents();
  expect((await bars()).filter((text) => text.includes("/"))).toEqual(["11/2023", "02/2024"]);
  const periods = () => page.locator("tbody tr td:first-child").allTextContents();
  expect(await periods()).toEqual(["Février 2024", "Novembre 2023"]);
  await page.getByRole("button", { name: "Années" }).click();
  expect(await periods()).toEqual(["2024", "2023"]);

  // Clients, searched by contact name: the share stays what it was.
  await page.getByRole("button", { name: "Par client" }).click();
  await page.getByRole("cell", { name: /Olivier Sud/ }).waitFor();
  expect(await page.getByRole("row", { name: /Olivier Sud/ }).innerText()).toContain("6.7 %");
  await page.getByPlaceholder("Rechercher…").fill("sami");
  await expect.poll(() => page.locator("tbody tr").count()).toBe(1);
  expect(await page.getByRole("row", { name: /Olivier Sud/ }).innerText()).toContain("6.7 %");

  // Purchases: three cards, no HT or TVA in "Globale", HT kept in the supplier tab's headings.
  await page.click("#show-purchases");
  await page.getByRole("heading", { name: "Statistiques d'achat" }).waitFor();
  await card("Nombre de factures fournisseur").waitFor();
  for (const title of ["Nombre de dépenses", "Total TTC"]) await card(title).waitFor();
  expect(await card("Total HT").count()).toBe(0);
  expect(await card("Total TVA").count()).toBe(0);
  expect(await page.locator("thead th").allTextContents()).toEqual(["Période", "Nb dépenses", "TTC"]);
  await page.getByRole("button", { name: "Par libellé" }).click();
  expect(await page.locator("thead th").allTextContents()).toEqual(["Libellé de dépense", "Nb dépenses", "TTC", "% du total"]);
  await page.getByRole("button", { name: "Par fournisseur" }).click();
  expect(await page.locator("thead th").allTextContents()).toEqual(["Fournisseur", "Nb factures", "HT", "TTC", "% du CA"]);
  expect(errors).toEqual([]);
});
