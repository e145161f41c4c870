// Delivery notes worked from the sidebar in real Chromium against the real host: partial deliveries
// of an order found by its suffix, a quotation delivered through its new order, refused quantities,
// manual notes with and without the stock question, two invoices asked at once, an invoiced note
// edited, a deletion, the access-gated buttons and, in the advanced stock mode, the warehouse filter
// and change.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { unlockApp } from "../support/browser";
import { confirmAnswers, openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let vis: number;

// The titles of the host's questions raised so far (its message boxes only inform).
const dialogTitles = (): string[] =>
  journey
    .dialogs()
    .filter((record) => record.dialog !== "message")
    .map((record) => String(record.title));

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/sales.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { createQuotation, convertQuotationToSalesOrder } = await import("../../ui/sales/services/quotations");
  const db = await initDatabase();
  const { lastInsertId: client } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  ({ lastInsertId: vis } = await db.execute("INSERT INTO products (name, buy_price, sell_price, stock) VALUES ('Vis', 5, 10, 20)"));
  await db.execute("INSERT INTO stock_movements (product_id, type, quantity, source) VALUES (?, 'IN', 20, 'manual')", [vis]);
  await db.execute("INSERT INTO products (name, buy_price, sell_price, is_service) VALUES ('Pose', 0, 50, 1)");
  const quotation = (document_number: string, quantity: number) =>
    createQuotation({
      document_number,
      client_id: client,
      date: "2024-03-01",
      status: "draft",
      total_amount: 0,
      items: [{ product_id: vis, quantity, unit_price: 10, tva_rate: 19 }],
    });
  // BC-00001 of 5 from DEV-00001; DEV-00002 of 2 has no order yet.
  await convertQuotationToSalesOrder(await quotation("DEV-00001", 5));
  await db.execute("UPDATE devis_document_counter SET last_number = 1 WHERE id = 1");
  await quotation("DEV-00002", 2);
  await db.execute("UPDATE devis_document_counter SET last_number = 2 WHERE id = 1");
});

afterAll(() => journey?.stop());

async function start() {
  const { page, messages, errors } = await openJourneyPage(journey, "/__test/sales.html");
  await unlockApp(page);
  await openDeliveryNotes(page);
  return { page, messages, errors, ...pageChecks(page) };
}

async function openDeliveryNotes(page: Page) {
  const sidebar = page.locator("aside");
  const group = sidebar.locator("li", { has: page.getByRole("button", { name: "Vente", exact: true }) }).first();
  if (!(await group.getByRole("button", { name: "Bon de livraison", exact: true }).isVisible())) {
    await sidebar.getByRole("button", { name: "Vente", exact: true }).first().click();
  }
  await group.getByRole("button", { name: "Bon de livraison", exact: true }).click();
  await page.locator("main").getByRole("heading", { name: "Bons de Livraison", exact: true }).waitFor();
}

async function grantAccess(page: Page) {
  const entry = page.getByRole("button", { name: "Accès", exact: true });
  if (!(await entry.isVisible())) await page.getByRole("button", { name: "Utilitaires" }).click();
  await entry.click();
  await page.fill("#access-password", "730518");
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
}

async function openNewNote(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: "Créer bon de livraison" }).click();
  const dialog = page.getByRole("dialog", { name: "Créer un bon de livraison" });
  await dialog.waitFor();
  return dialog;
}

async function find(dialog: Locator, text: string) {
  await dialog.locator("#delivery-source-search").fill(text);
  await dialog.getByRole("button", { name: "Trouver" }).click();
}

// A manual note of Sté Jasmin with one line of `article` × `quantity`.
async function manualNote(page: Page, article: string, quantity: string): Promise<Locator> {
  const dialog = await openNewNote(page);
  await dialog.getByRole("tab", { name: "Saisie manuelle" }).click();
  await dialog.getByRole("button", { name: "Cliquer pour choisir un client…" }).click();
  const client = page.getByRole("row", { name: /Sté Jasmin/ });
  await client.hover();
  await client.getByRole("button", { name: "Choisir" }).click();
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  await page.getByTestId("picker-row").filter({ hasText: article }).dblclick();
  await page.fill("#delivery-new-quantity", quantity);
  await dialog.getByRole("button", { name: "Ajouter", exact: true }).click();
  return dialog;
}

const noteRow = (page: Page, number: string) => page.getByRole("row", { name: new RegExp(number) });

it("delivers orders and quotations, makes manual notes, invoices, edits and deletes", async () => {
  const { page, messages, errors, rows, stockViolations } = await start();
  await page.getByText("Aucun bon de livraison trouvé").waitFor();

  // The order of 5 found by its suffix: 2, then 3, then nothing left.
  let dialog = await openNewNote(page);
  await find(dialog, "00001");
  await dialog.getByText("un BC sera créé automatiquement").waitFor({ state: "detached" });
  const quantity = dialog.getByRole("textbox", { name: "Qté à livrer maintenant : Vis" });
  await quantity.fill("1.5");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Quantité invalide pour « Vis » : utilisez un entier positif.");
  await quantity.fill("6");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Quantité trop élevée pour « Vis » (max. reste à livrer : 5).");
  expect(await rows("SELECT id FROM delivery_notes")).toEqual([]);
  await quantity.fill("2");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await dialog.waitFor({ state: "detached" });
  await expect.poll(() => messages().at(-1)).toBe("Bon de livraison créé avec succès");
  await noteRow(page, "BL-00001").waitFor();

  dialog = await openNewNote(page);
  await find(dialog, "00001");
  expect(await dialog.getByRole("row", { name: /Vis/ }).innerText()).toMatch(/5\s+2\s+3/);
  await quantity.fill("3");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await dialog.waitFor({ state: "detached" });

  dialog = await openNewNote(page);
  await find(dialog, "BC-00001");
  await dialog.getByText(/Tout a déjà été livré pour ce document/).waitFor();
  expect(await quantity.isDisabled()).toBe(true);
  expect(await dialog.getByRole("button", { name: "Créer le BL" }).isDisabled()).toBe(true);

  // A quotation without an order: its order is made on the way, then delivered.
  await find(dialog, "DEV-00002");
  await dialog.getByText("un BC sera créé automatiquement").waitFor();
  await quantity.fill("2");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await dialog.waitFor({ state: "detached" });
  expect(await rows("SELECT o.document_number, q.document_number AS quotation FROM sales_orders o JOIN quotations q ON q.id = o.quotation_id ORDER BY o.id")).toEqual([
    { document_number: "BC-00001", quotation: "DEV-00001" },
    { document_number: "BC-00002", quotation: "DEV-00002" },
  ]);
  expect(await rows("SELECT stock FROM products WHERE id = ?", [vis])).toEqual([{ stock: 13 }]);

  // Services only: no stock question (an unanswered one would cancel the creation).
  const asked = dialogTitles().length;
  dialog = await manualNote(page, "Pose", "1");
  await dialog.getByText("Service", { exact: true }).waitFor();
  expect(await dialog.getByTestId("totals-box").innerText()).toMatch(/Sous-total HT :\s*50\.000 TND\s*TVA :\s*9\.500 TND\s*Total :\s*59\.500 TND/);
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await dialog.waitFor({ state: "detached" });
  expect(dialogTitles().length).toBe(asked);
  await noteRow(page, "BL-00004").waitFor();

  // A shortfall answered "Annuler" writes nothing and leaves the dialog as it was.
  dialog = await manualNote(page, "Vis", "100");
  journey.answer(...confirmAnswers(false));
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await expect.poll(() => dialogTitles().length).toBe(asked + 1);
  expect(dialogTitles().at(-1)).toBe("Stock insuffisant");
  await expect.poll(() => dialog.getByRole("button", { name: "Créer le BL" }).isEnabled()).toBe(true);
  expect(await rows("SELECT COUNT(*) AS n FROM delivery_notes")).toEqual([{ n: 4 }]);
  await dialog.getByRole("button", { name: "Annuler" }).click();

  // Without the grant: only the invoice and the preview.
  const first = noteRow(page, "BL-00001");
  expect(await page.getByRole("button", { name: "Modifier" }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Supprimer" }).count()).toBe(0);
  await first.getByRole("button", { name: "Voir / Imprimer" }).waitFor();

  // Both notes of BC-00001 asked together: one invoice, both invoiced.
  // Both clicks in one task of the page, so the second lands before the first invoice is made.
  const firstButton = await first.getByRole("button", { name: "Créer Facture" }).elementHandle();
  const secondButton = await noteRow(page, "BL-00002").getByRole("button", { name: "Créer Facture" }).elementHandle();
  await page.evaluate(([a, b]) => {
    (a as HTMLElement).click();
    (b as HTMLElement).click();
  }, [firstButton, secondButton]);
  await noteRow(page, "BL-00002").getByText("Facture créée").waitFor();
  await first.getByText("Facture créée").waitFor();
  await expect.poll(() => messages().filter((text) => text === "succès de création de facture").length).toBe(2);
  expect(await rows("SELECT document_number, sales_order_id FROM invoices")).toEqual([{ document_number: "FC-00001", sales_order_id: 1 }]);
  expect(await rows("SELECT last_number FROM fc_document_counter")).toEqual([{ last_number: 1 }]);

  await grantAccess(page);
  expect(await first.getByRole("button", { name: "Supprimer" }).count()).toBe(0);
  await first.getByRole("button", { name: "Modifier" }).click();
  const editor = page.getByRole("dialog", { name: "Modifier le bon de livraison BL-00001" });
  // The order's invoice bills the whole order: the editor says it keeps the order's lines.
  await editor.getByText(/relève d'une facture de tout le bon de commande : le stock sera mis à jour automatiquement, la facture garde les lignes de la commande/).waitFor();
  expect(await editor.getByRole("table", { name: "Lignes" }).innerText()).toMatch(/Vis\s+2\s+10\.000 TND/);
  await editor.getByRole("button", { name: "Annuler" }).click();

  // Deleting the quotation's note gives its 2 back, once.
  journey.answer(...confirmAnswers(true));
  await noteRow(page, "BL-00003").getByRole("button", { name: "Supprimer" }).click();
  await noteRow(page, "BL-00003").waitFor({ state: "detached" });
  await expect.poll(() => messages().at(-1)).toBe("Bon de livraison supprimé avec succès");
  expect(await rows("SELECT stock FROM products WHERE id = ?", [vis])).toEqual([{ stock: 15 }]);
  expect(await stockViolations()).toEqual([]);
  await page.getByText("3 bon(s) de livraison trouvé(s)").waitFor();
  expect(errors).toEqual([]);
});

it("filters by warehouse and moves a note to another warehouse in the advanced stock mode", async () => {
  const { page, errors, rows, execute, stockViolations } = await start();
  await execute("INSERT INTO warehouses (id, name) VALUES (1, 'Dépôt Nord'), (2, 'Dépôt Sud')");
  await execute(
    "INSERT INTO company_settings (key, value) VALUES ('number_of_warehouses', '2'), ('default_warehouse_id', '2') " +
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
  );
  await execute("INSERT INTO stock_movements (product_id, type, quantity, source, warehouse_id) VALUES (?, 'IN', 10, 'manual', 1)", [vis]);
  await execute("UPDATE products SET stock = stock + 10 WHERE id = ?", [vis]);
  // The page reads the stock mode when it opens.
  await page.getByRole("button", { name: "Tableau de bord", exact: true }).click();
  await openDeliveryNotes(page);
  const dialog = await manualNote(page, "Vis", "4");
  expect(await dialog.locator("#delivery-exit-warehouse").inputValue()).toBe("2");
  await dialog.locator("#delivery-exit-warehouse").selectOption("1");
  await dialog.getByRole("button", { name: "Créer le BL" }).click();
  await dialog.waitFor({ state: "detached" });
  // BL-00003 was given back but not as the last number drawn: the counter goes on.
  const note = noteRow(page, "BL-00005");
  await note.getByText("Dépôt Nord").waitFor();

  await page.locator("#deliveries-warehouse").selectOption("2");
  await page.getByText("Aucun bon de livraison trouvé").waitFor();
  await page.locator("#deliveries-warehouse").selectOption("1");
  await page.getByText("1 bon(s) de livraison trouvé(s)").waitFor();

  await note.getByRole("button", { name: "Changer" }).click();
  const move = page.getByRole("dialog", { name: "Changer l'entrepôt" });
  expect(await move.locator("#delivery-new-warehouse option").allInnerTexts()).toEqual(["Sélectionner un entrepôt", "Dépôt Sud (par défaut)"]);
  expect(await move.getByRole("button", { name: "Changer" }).isDisabled()).toBe(true);
  await move.locator("#delivery-new-warehouse").selectOption("2");
  await move.getByRole("button", { name: "Changer" }).click();
  await move.waitFor({ state: "detached" });
  await page.locator("#deliveries-warehouse").selectOption("2");
  await note.getByText("(par défaut)").waitFor();

  const perWarehouse = `SELECT warehouse_id, SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END) AS stock
    FROM stock_movements WHERE product_id = ? AND warehouse_id IS NOT NULL GROUP BY warehouse_id ORDER BY warehouse_id`;
  expect(await rows(perWarehouse, [vis])).toEqual([
    { warehouse_id: 1, stock: 10 },
    { warehouse_id: 2, stock: -4 },
  ]);
  expect(await stockViolations()).toEqual([]);
  expect(errors).toEqual([]);
});
