import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startHost } from "../support/host";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/clients.tsx");
});

afterAll(() => journey?.stop());

const validationMessage = (page: Page, selector: string) =>
  page.locator(selector).evaluate((input) => (input as HTMLInputElement).validationMessage);

it("creates, edits, searches, picks, shows and removes clients", async () => {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/clients.html");
  await page.getByText("Gestion des clients").waitFor();
  await page.getByText("Aucun client enregistré").waitFor();

  // Creation: both names are required, the first empty one is reported.
  await page.getByRole("button", { name: "Nouveau Client" }).click();
  await page.getByRole("dialog").getByText("Nouveau client", { exact: true }).waitFor();
  await page.getByRole("button", { name: "Enregistrer" }).click();
  expect(await validationMessage(page, "#client-societe")).toBe("Veuillez remplir ce champ.");
  await page.fill("#client-societe", "Sté Jasmin");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  expect(await validationMessage(page, "#client-societe")).toBe("");
  expect(await validationMessage(page, "#client-nom")).toBe("Veuillez remplir ce champ.");
  await page.fill("#client-nom", "Karim Ben Ali");
  await page.fill("#client-num_tel", "71 555 123");
  await page.fill("#client-ville", "Sousse");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  const row = page.getByRole("row", { name: /Sté Jasmin/ });
  await row.waitFor();
  expect(await row.locator("td").allTextContents()).toEqual(["1", "Sté Jasmin", "Karim Ben Ali", "—", "Sousse", "", "71 555 123", "", ""]);

  // Without the grant, only the statement button shows.
  expect(await row.getByRole("button").count()).toBe(1);
  await page.click("#grant");
  await row.getByTitle("Modifier").click();
  await page.getByText("Modifier le client").waitFor();
  expect(await page.inputValue("#client-societe")).toBe("Sté Jasmin");
  await page.fill("#client-identifiant", "1234567A");
  await page.fill("#client-ville", "Sfax");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("cell", { name: "Sfax" }).waitFor();
  expect(await row.locator("td").nth(3).textContent()).toBe("1234567A");

  // Picker: a quick creation with a blank name is refused, a complete one is chosen at once.
  await page.click("#open-picker");
  await page.getByText("1 client(s)").waitFor();
  await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe(
    "Rechercher par ID, client, gérant, téléphone...",
  );
  await page.getByRole("button", { name: "Ajouter un nouveau client" }).click();
  await page.fill("#quick-client-societe", "   ");
  await page.fill("#quick-client-nom", "Sami");
  await page.getByRole("button", { name: "Créer & Sélectionner" }).click();
  await expect.poll(messages).toEqual(["Le nom ou raison sociale et le gérant sont obligatoires"]);
  await page.fill("#quick-client-societe", " Olivier Sud ");
  await page.fill("#quick-client-num_tel", "98 000 777");
  await page.getByRole("button", { name: "Créer & Sélectionner" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  expect(JSON.parse((await page.getByTestId("picked").textContent()) ?? "")).toEqual({
    id: 2,
    societe: " Olivier Sud ",
    nom: "Sami",
    identifiant: "",
    ville: "",
    pays: "Tunisie",
    num_tel: "98 000 777",
    email: "",
  });

  // Search and pick a listed client: the search matches the phone, "Choisir" shows under the pointer.
  await page.click("#open-picker");
  await page.getByText("2 client(s)").waitFor();
  const search = page.getByPlaceholder("Rechercher par ID, client, gérant, téléphone...");
  await search.fill("555");
  const dialog = page.getByRole("dialog");
  await expect.poll(() => dialog.locator("tbody tr").count()).toBe(1);
  const found = dialog.getByRole("row", { name: /Sté Jasmin/ });
  expect(await found.getByRole("button", { name: "Choisir" }).count()).toBe(0);
  await found.hover();
  await found.getByRole("button", { name: "Choisir" }).click();
  await dialog.waitFor({ state: "detached" });
  expect(JSON.parse((await page.getByTestId("picked").textContent()) ?? "")).toMatchObject({
    id: 1,
    societe: "Sté Jasmin",
    ville: "Sfax",
    identifiant: "1234567A",
    is_active: 1,
  });
  await page.click("#open-picker");
  await search.fill("zzz");
  await dialog.getByText("Aucun client correspondant").waitFor();
  // The dialog's own button, before the corner one of the same name.
  await dialog.getByRole("button", { name: "Fermer" }).first().click();
  await dialog.waitFor({ state: "detached" });

  // The statement of a client without any operation, and back.
  await row.getByRole("button", { name: "Fiche client" }).click();
  await page.getByText("Fiche Client — Sté Jasmin").waitFor();
  await page.getByText("Aucune transaction").waitFor();
  await page.getByText("Soldé").waitFor();
  await page.getByText("Aucune avance disponible").waitFor();
  expect(await page.getByText("Avances disponibles").count()).toBe(0);
  await page.getByRole("button", { name: "Retour" }).click();

  // Removal of the client named by nothing.
  await page.getByRole("row", { name: /Sté Jasmin/ }).getByTitle("Supprimer").click();
  const confirm = page.getByRole("dialog");
  expect(await confirm.getByText(/^Êtes-vous sûr/).textContent()).toBe(
    'Êtes-vous sûr de vouloir supprimer le client "Sté Jasmin"? Cette action est irréversible.',
  );
  await confirm.getByRole("button", { name: "Confirmer" }).click();
  await page.getByRole("row", { name: /Sté Jasmin/ }).waitFor({ state: "detached" });
  expect(errors).toEqual([]);
});

it("shows a client's statement with its running balance and open advance", async () => {
  const seeded = await startHost();
  try {
    const { initDatabase } = await import("../../ui/data/init");
    const db = await initDatabase();
    const { lastInsertId: clientId } = await db.execute(
      "INSERT INTO clients (societe, nom, ville) VALUES ('Sté Rose', 'Leila', 'Nabeul')",
    );
    const { lastInsertId: invoiceId } = await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES ('FC-00001', ?, '2024-03-02', 100)",
      [clientId],
    );
    await db.execute("INSERT INTO reglements (client_id, amount, date, payment_method) VALUES (?, 60, '2024-03-01', 'cash')", [clientId]);
    // An advance of 40, 15 of which is applied to the invoice: the application is not a second credit.
    const { lastInsertId: advanceId } = await db.execute(
      "INSERT INTO reglements (client_id, type, amount, amount_applied, date, payment_method) VALUES (?, 'avance', 40, 15, '2024-02-01', 'cash')",
      [clientId],
    );
    const { lastInsertId: applicationId } = await db.execute(
      "INSERT INTO reglements (client_id, invoice_id, amount, date, payment_method) VALUES (?, ?, 15, '2024-03-03', 'avance')",
      [clientId, invoiceId],
    );
    await db.execute(
      `INSERT INTO avance_allocations (avance_reglement_id, application_reglement_id, invoice_id, client_id, amount, date)
       VALUES (?, ?, ?, ?, 15, '2024-03-03')`,
      [advanceId, applicationId, invoiceId, clientId],
    );

    const { page, errors } = await openJourneyPage(journey, "/__test/clients.html", seeded);
    await page.getByRole("row", { name: /Sté Rose/ }).getByRole("button", { name: "Fiche client" }).click();
    await page.getByText("Fiche Client — Sté Rose").waitFor();

    // 100 owed, less 60 paid and the 40 advance: 0; the advance has 25 left to apply.
    const summary = page.getByTestId("statement-summary");
    expect(await summary.innerText()).toMatch(/Solde\s+0\.000 TND\s+Soldé/);
    expect(await summary.innerText()).toMatch(/Avance disponible\s+25\.000 TND\s+Solde d'avances utilisable sur les factures/);
    await page.getByText("Avances disponibles", { exact: true }).waitFor();
    const [advances, history] = await page.getByRole("table").all();
    expect(await advances.locator("tbody td").allTextContents()).toEqual(["01/02/2024", "—", "40.000 TND", "15.000 TND", "25.000 TND"]);
    expect(await history.locator("tbody tr").allInnerTexts()).toEqual([
      expect.stringMatching(/^01\/02\/2024\s+Règlement\s+RGL-2\s+-\s+40\.000 TND\s+-40\.000 TND$/),
      expect.stringMatching(/^01\/03\/2024\s+Règlement\s+RGL-1\s+-\s+60\.000 TND\s+-100\.000 TND$/),
      expect.stringMatching(/^02\/03\/2024\s+Facture\s+FC-00001\s+100\.000 TND\s+-\s+0\.000 TND$/),
    ]);
    expect(errors).toEqual([]);
  } finally {
    await seeded.stop();
  }
});
