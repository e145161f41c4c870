import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { confirmAnswers, openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let jasmin: number;
let olivier: number;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/invoices.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { createQuotation, convertQuotationToSalesOrder } = await import("../../ui/sales/services/quotations");
  const { createDeliveryNote, createPartialDeliveryNote } = await import("../../ui/sales/services/deliveryNotes");
  const { createManualInvoice } = await import("../../ui/sales/services/invoicing");
  const { recordClientAdvance } = await import("../../ui/treasury/payments/advances");
  const { generateDocumentNumber } = await import("../../ui/sales/services/salesNumbers");
  const db = await initDatabase();
  jasmin = (await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')")).lastInsertId;
  olivier = (await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Olivier', 'Sami')")).lastInsertId;
  const vis = (await db.execute("INSERT INTO products (name, buy_price, sell_price, stock) VALUES ('Vis', 1, 12, 0)")).lastInsertId;
  await db.execute("INSERT INTO stock_movements (product_id, type, quantity, source) VALUES (?, 'IN', 50, 'manual')", [vis]);
  await db.execute("UPDATE products SET stock = 50 WHERE id = ?", [vis]);

  // Two invoices of Sté Olivier for the delete guard: one named by a credit note, one free.
  const line = { product_id: vis, quantity: 1, unit_price: 10, tva_rate: 0 };
  const guarded = await createManualInvoice(olivier, [line], { date: "2024-02-01" });
  await db.execute("INSERT INTO credit_notes (document_number, client_id, invoice_id, date, amount) VALUES ('FA-00001-01', ?, ?, '2024-02-02', 5)", [
    olivier,
    guarded,
  ]);
  await createManualInvoice(olivier, [line], { date: "2024-02-01" });

  // Sté Jasmin's order of 3 × 10.000 at 10 % off, delivered in two notes, with an advance of 20.
  const quotation = await createQuotation({
    document_number: await generateDocumentNumber("DEV"),
    client_id: jasmin,
    date: "2024-03-01",
    status: "draft",
    total_amount: 0,
    items: [{ product_id: vis, quantity: 3, unit_price: 10, tva_rate: 19, remise: 10 }],
  });
  const orderId = await convertQuotationToSalesOrder(quotation);
  await recordClientAdvance(orderId, jasmin, 20, "2024-03-02", "cash");
  await createPartialDeliveryNote(orderId, { [vis]: 2 });
  await createPartialDeliveryNote(orderId, { [vis]: 1 });

  // Sté Olivier's two manual notes.
  await createDeliveryNote(olivier, [{ product_id: vis, quantity: 1, unit_price: 5, tva_rate: 19 }]);
  await createDeliveryNote(olivier, [{ product_id: vis, quantity: 2, unit_price: 5, tva_rate: 19 }]);
});

afterAll(() => journey?.stop());

// Holds the page's next reading of delivery-note lines until `release`; `arrived` settles once it
// has been sent.
async function holdNoteLinesAnswer(page: Page): Promise<{ arrived: Promise<void>; release: () => void }> {
  let release = () => {};
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  const gate = new Promise<void>((resolve) => (release = resolve));
  const pattern = "**/__velmora/invoke";
  const handler = async (route: Route) => {
    if (!(route.request().postData() ?? "").includes("delivery_note_number")) return route.fallback();
    await page.unroute(pattern, handler);
    arrive();
    await gate;
    await route.continue();
  };
  await page.route(pattern, handler);
  return { arrived, release: () => release() };
}

async function chooseClient(page: Page, field: string, name: string) {
  await page.click(field);
  const row = page.getByRole("row", { name: new RegExp(name) });
  await row.hover();
  await row.getByRole("button", { name: "Choisir" }).click();
}

it("makes, pays, inspects and deletes invoices", async () => {
  const { page, messages } = await openJourneyPage(journey, "/__test/invoices.html");
  const { rows } = pageChecks(page);
  await page.getByRole("heading", { name: "Factures Clients" }).waitFor();
  await page.getByRole("row", { name: /FC-00001/ }).waitFor();

  // Without the grant: no pencil, no trash.
  expect(await page.getByRole("button", { name: "Modifier" }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Supprimer cette facture" }).count()).toBe(0);

  // From Sté Jasmin's two notes: the order's price and discount are offered; one price is changed.
  await page.getByRole("button", { name: "Nouvelle Facture" }).click();
  const editor = page.getByRole("dialog");
  await editor.getByRole("tab", { name: "Créer depuis BL" }).click();
  await chooseClient(page, "#inv-bl-client", "Sté Jasmin");
  await editor.getByRole("checkbox", { name: "Sélectionner BL-00001" }).click();
  await editor.getByRole("row", { name: /BL-00002/ }).click();
  const prices = editor.getByRole("textbox", { name: "Prix HT Vis" });
  await expect.poll(() => prices.count()).toBe(2);
  expect([await prices.nth(0).inputValue(), await prices.nth(1).inputValue()]).toEqual(["10", "10"]);
  expect(await editor.getByText("10%", { exact: true }).count()).toBe(2);
  await expect.poll(() => editor.getByTestId("totals-box").innerText()).toContain("33.130 TND");
  await prices.nth(0).fill("11");
  // 2 × 11 × 0.9 = 19.8 and 9.000; TVA 3.762 + 1.710; stamp 1.
  await expect.poll(() => editor.getByTestId("totals-box").innerText()).toContain("35.272 TND");
  await editor.getByRole("button", { name: "Créer la facture" }).click();
  const jasminRow = page.getByRole("row", { name: /FC-00003/ });
  await jasminRow.getByText("Impayée").waitFor();
  expect(await rows("SELECT document_number, invoice_id IS NOT NULL AS linked FROM delivery_notes WHERE client_id = " + jasmin + " ORDER BY id")).toEqual([
    { document_number: "BL-00001", linked: 1 },
    { document_number: "BL-00002", linked: 1 },
  ]);

  // Tick one note, then tick another and press "Créer la facture" in the same moment: the button is
  // disabled until the lines of both notes are in (their answer is held here), then bills both.
  await page.getByRole("button", { name: "Nouvelle Facture" }).click();
  await editor.getByRole("tab", { name: "Créer depuis BL" }).click();
  await chooseClient(page, "#inv-bl-client", "Sté Olivier");
  await editor.getByRole("checkbox", { name: "Sélectionner BL-00003" }).click();
  await editor.getByRole("textbox", { name: "Prix HT Vis" }).waitFor();
  const held = await holdNoteLinesAnswer(page);
  await page.evaluate(() => {
    const dialog = document.querySelector('[role="dialog"]')!;
    dialog.querySelector<HTMLElement>('[aria-label="Sélectionner BL-00004"]')!.click();
    [...dialog.querySelectorAll("button")].find((button) => button.textContent === "Créer la facture")!.click();
  });
  await held.arrived;
  const create = editor.getByRole("button", { name: "Créer la facture" });
  expect(await create.isDisabled()).toBe(true);
  await editor.getByText("Chargement des lignes…").waitFor();
  held.release();
  await expect.poll(() => editor.getByRole("textbox", { name: "Prix HT Vis" }).count()).toBe(2);
  expect(await rows("SELECT COUNT(*) AS n FROM invoices WHERE document_number = 'FC-00004'")).toEqual([{ n: 0 }]);
  await create.click();
  await page.getByRole("row", { name: /FC-00004/ }).waitFor();
  expect(await rows("SELECT quantity FROM invoice_items WHERE invoice_id = (SELECT id FROM invoices WHERE document_number = 'FC-00004') ORDER BY id")).toEqual([
    { quantity: 1 },
    { quantity: 2 },
  ]);

  // Paid first from the advance, then by cheque.
  await jasminRow.getByRole("button", { name: "Paiement" }).click();
  const payment = page.getByRole("dialog");
  await payment.getByRole("button", { name: "Utiliser une avance" }).click();
  await payment.getByRole("button", { name: "Appliquer l'avance" }).click();
  await jasminRow.getByText("Partiellement payée").waitFor();
  await jasminRow.getByRole("button", { name: "Paiement" }).click();
  await payment.getByRole("heading", { name: "Ajouter un Règlement" }).waitFor();
  await payment.getByRole("button", { name: "Chèque" }).click();
  await page.fill("#incoming-reference", "CH-7");
  await page.fill("#incoming-bank", "STB");
  await payment.getByRole("button", { name: "Enregistrer le paiement" }).click();
  await payment.getByText("Pour un chèque, référence, échéance et banque sont obligatoires.").waitFor();
  await page.locator("#incoming-due-date").click();
  await page.getByRole("button", { name: "Aujourd'hui" }).last().click();
  await payment.getByRole("button", { name: "Enregistrer le paiement" }).click();
  await jasminRow.getByText("Payée", { exact: true }).waitFor();
  expect(await jasminRow.getByRole("button", { name: "Paiement" }).count()).toBe(0);

  // The details tell the advance from the cheque.
  await jasminRow.getByRole("button", { name: "Détails" }).click();
  const details = page.getByRole("dialog");
  await details.getByText("Apurement Avance (BC-00001)").waitFor();
  await details.getByText("Facture entièrement réglée").waitFor();
  await page.keyboard.press("Escape");

  // A double click on "Enregistrer la facture" stores one manual invoice.
  await page.getByRole("button", { name: "Nouvelle Facture" }).click();
  await chooseClient(page, "#inv-client", "Sté Jasmin");
  await page.click("#inv-article");
  await page.getByRole("row", { name: /Vis/ }).dblclick();
  await page.fill("#inv-qty", "2");
  await editor.getByRole("button", { name: "Ajouter" }).click();
  await editor.getByRole("button", { name: "Enregistrer la facture" }).dblclick();
  await page.getByRole("row", { name: /FC-00005/ }).waitFor();
  // Read through the page's own queue of statements, behind any second save the double click made.
  expect(await rows("SELECT document_number, total_amount FROM invoices WHERE document_number >= 'FC-00005'")).toEqual([
    { document_number: "FC-00005", total_amount: 29.56 },
  ]);

  // With the grant: a credit note keeps its invoice; an unpaid invoice goes.
  await page.click("#grant");
  journey.answer(...confirmAnswers(true));
  await page.getByRole("row", { name: /FC-00001/ }).getByRole("button", { name: "Supprimer cette facture" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Suppression interdite : une facture d'avoir existe pour cette facture.");
  expect(await page.getByRole("row", { name: /FC-00003/ }).getByRole("button", { name: "Supprimer cette facture" }).count()).toBe(0);
  journey.answer(...confirmAnswers(true));
  await page.getByRole("row", { name: /FC-00002/ }).getByRole("button", { name: "Supprimer cette facture" }).click();
  await page.getByRole("row", { name: /FC-00002/ }).waitFor({ state: "detached" });
});

it("reads an invoice line's price and quantity typed the French way, key by key", async () => {
  const { page, messages, errors } = await openJourneyPage(journey, "/__test/invoices.html");
  const { rows } = pageChecks(page);
  await page.getByRole("heading", { name: "Factures Clients" }).waitFor();
  await page.getByRole("button", { name: "Nouvelle Facture" }).click();
  const editor = page.getByRole("dialog");
  await chooseClient(page, "#inv-client", "Sté Olivier");
  await page.click("#inv-article");
  await page.getByRole("row", { name: /Vis/ }).dblclick();
  const quantity = editor.getByLabel("Quantité", { exact: true });
  const price = editor.getByLabel("Prix unitaire (TND)");

  // 2,5 units is no whole quantity: refused, not read as 25.
  await quantity.clear();
  await quantity.pressSequentially("2,5");
  await editor.getByRole("button", { name: "Ajouter" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Veuillez sélectionner un article et une quantité valide");
  expect(await editor.getByRole("button", { name: "Retirer la ligne" }).count()).toBe(0);

  await quantity.clear();
  await quantity.pressSequentially("2");
  await price.clear();
  await price.pressSequentially("12,5");
  expect(await price.inputValue()).toBe("12,5");
  await editor.getByRole("button", { name: "Ajouter" }).click();
  await editor.getByText("25.000 TND").first().waitFor();
  await editor.getByRole("button", { name: "Enregistrer la facture" }).click();
  await editor.waitFor({ state: "detached" });
  expect(
    await rows("SELECT quantity, unit_price, total FROM invoice_items WHERE invoice_id = (SELECT MAX(id) FROM invoices)"),
  ).toEqual([{ quantity: 2, unit_price: 12.5, total: 25 }]);
  expect(errors).toEqual([]);
});
