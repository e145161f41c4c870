import { afterAll, beforeAll, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { confirmAnswers, openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

// The suppliers journey enters its own supplier and article; the orders and receipts journeys work
// on a supplier and an article of their own, seeded here.
beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/purchasing.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  await db.execute("INSERT INTO fournisseurs (societe, is_active) VALUES ('Sté Amal', 1)");
  await db.execute("INSERT INTO products (name, buy_price, sell_price, is_service, stock) VALUES ('Écrou M8', 2.5, 4, 0, 0)");
});

afterAll(() => journey?.stop());

// The host dialogs that asked something (a message box only informs).
const questions = () => journey.dialogs().filter((record) => record.dialog !== "message");

/** The test page in a fresh app window, its checks, and the messages it showed. */
async function openPurchasingPage() {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/purchasing.html");
  const { rows, execute, stockViolations } = pageChecks(page);
  return { page, errors, messages, violations: stockViolations, rows, execute };
}

it("keeps suppliers, and enters, stocks, pays and deletes their invoices", async () => {
  const { page, errors, messages, violations, rows, execute } = await openPurchasingPage();
  await page.getByRole("heading", { name: "Gestion des fournisseurs" }).waitFor();
  await execute("INSERT INTO products (name, buy_price, sell_price, stock) VALUES ('Vis inox', 2, 3, 0)");
  await page.click("#grant");

  // A CIN of seven digits is refused and nothing is written.
  await page.getByRole("button", { name: "Nouveau Fournisseur" }).click();
  const form = page.getByRole("dialog", { name: "Nouveau fournisseur" });
  await form.locator("#supplier-type_identifiant").selectOption("2");
  await page.fill("#supplier-identifiant", "1234567");
  await page.fill("#supplier-societe", "Sté Nour");
  await page.fill("#supplier-address", "Rue 1, Tunis");
  await page.fill("#supplier-portable", "71000000");
  await form.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => messages().at(-1)).toBe("CIN invalide : 8 chiffres exactement.");
  expect(await rows("SELECT id FROM fournisseurs WHERE societe LIKE 'Sté Nour%'")).toEqual([]);

  // As a matricule fiscal typed in lower case it is stored upper-cased; then the name is edited.
  await form.locator("#supplier-type_identifiant").selectOption("1");
  await page.fill("#supplier-identifiant", "1234567a");
  await form.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("cell", { name: "1234567A" }).waitFor();
  await page.getByRole("row", { name: /Sté Nour/ }).getByRole("button", { name: "Modifier" }).click();
  await page.fill("#supplier-societe", "Sté Nour SARL");
  await page.getByRole("dialog", { name: "Modifier le fournisseur" }).getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("cell", { name: "Sté Nour SARL" }).waitFor();

  // An invoice with one catalogue line; "Oui" to the stock question raises the stock.
  await page.click("#show-invoices");
  await page.getByRole("heading", { name: "Factures fournisseur" }).waitFor();
  const newInvoice = async (reference: string, quantity: string) => {
    await page.getByRole("button", { name: "Nouvelle facture fournisseur" }).click();
    const editor = page.getByRole("dialog", { name: "Nouvelle facture fournisseur" });
    await page.fill("#supplier-doc-reference", reference);
    await editor.locator("#supplier-doc-supplier").selectOption({ label: "Sté Nour SARL" });
    await editor.getByRole("button", { name: "Choisir…" }).click();
    await page.getByRole("dialog", { name: "Sélectionner un article" }).getByRole("row", { name: /Vis inox/ }).dblclick();
    await page.fill("#supplier-line-quantity", quantity);
    await page.fill("#supplier-line-price", "10");
    await editor.getByRole("button", { name: "Ajouter", exact: true }).click();
    await editor.getByRole("cell", { name: "Vis inox" }).waitFor();
    journey.answer({ dialog: "ask", answer: true });
    await editor.getByRole("button", { name: "Enregistrer la facture" }).click();
    await editor.waitFor({ state: "hidden" });
  };
  await newInvoice("FAC-100", "2");
  const stock = async () => (await rows("SELECT stock FROM products WHERE name = 'Vis inox'"))[0].stock;
  expect(await stock()).toBe(2);
  const row = page.getByRole("row", { name: /FAC-100/ });
  await row.getByText("Impayée").waitFor();
  expect(await row.getByRole("button", { name: "RS XML" }).isDisabled()).toBe(true);

  // 12,5 then the rest: partially paid, then paid with only the preview and the declaration left.
  const pay = async (target: typeof row, amount?: string) => {
    await target.getByRole("button", { name: "Paiement" }).click();
    const dialog = page.getByRole("dialog", { name: "Paiement facture fournisseur" });
    if (amount !== undefined) await page.fill("#supp-inv-pay-amount", amount);
    await dialog.getByRole("button", { name: "Valider" }).click();
    return dialog;
  };
  await (await pay(row, "12,5")).waitFor({ state: "hidden" });
  await row.getByText("Partiellement payée").waitFor();
  await (await pay(row)).waitFor({ state: "hidden" });
  await row.getByText("Payée", { exact: true }).waitFor();
  for (const name of ["Modifier", "Paiement", "Supprimer cette facture fournisseur"]) {
    expect(await row.getByRole("button", { name }).count()).toBe(0);
  }
  expect(await row.getByRole("button", { name: "RS XML" }).isEnabled()).toBe(true);
  expect(await rows("SELECT paid_amount FROM supplier_invoices WHERE document_number = 'FAC-100'")).toEqual([{ paid_amount: 23.8 }]);

  // A second invoice: too much is refused, then it is deleted unpaid and its stock goes back.
  await newInvoice("FAC-200", "3");
  expect(await stock()).toBe(5);
  const second = page.getByRole("row", { name: /FAC-200/ });
  const dialog = await pay(second, "1000");
  await expect.poll(() => messages().at(-1)).toBe("Montant supérieur au reste à payer.");
  await dialog.getByRole("button", { name: "Annuler" }).click();
  journey.answer(...confirmAnswers(true));
  await second.getByRole("button", { name: "Supprimer cette facture fournisseur" }).click();
  await second.waitFor({ state: "detached" });
  expect(await stock()).toBe(2);

  // The invoiced supplier is deactivated, not deleted: gone from the list, still named on its invoice.
  await page.click("#show-suppliers");
  await page.getByRole("row", { name: /Sté Nour SARL/ }).getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("dialog", { name: "Confirmer la suppression" }).getByRole("button", { name: "Confirmer" }).click();
  await page.getByRole("row", { name: /Sté Nour SARL/ }).waitFor({ state: "detached" });
  expect(await rows("SELECT is_active FROM fournisseurs WHERE societe = 'Sté Nour SARL'")).toEqual([{ is_active: 0 }]);
  await page.click("#show-invoices");
  await page.getByRole("row", { name: /FAC-100/ }).getByText("Sté Nour SARL").waitFor();

  expect(await violations()).toEqual([]);
  // The refused payment is logged by the dialog; nothing else went wrong.
  expect(errors.filter((error) => !error.includes("Montant supérieur au reste à payer."))).toEqual([]);
});

/** Fills a new supplier document's editor with `reference` and one line of "Écrou M8" from "Sté Amal". */
async function fillDocument(page: Page, dialogName: string, reference: string, quantity: string) {
  const dialog = page.getByRole("dialog", { name: dialogName });
  await dialog.waitFor();
  if (reference) await page.fill("#supplier-doc-reference", reference);
  await page.selectOption("#supplier-doc-supplier", { label: "Sté Amal" });
  await addNutLine(page, dialog, quantity);
  return dialog;
}

/** Adds a line of `quantity` "Écrou M8" in the editor `dialog`, chosen by a double click in the article picker. */
async function addNutLine(page: Page, dialog: Locator, quantity: string) {
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  await page.getByRole("dialog", { name: "Sélectionner un article" }).getByRole("row", { name: /Écrou M8/ }).dblclick();
  await page.fill("#supplier-line-quantity", quantity);
  await dialog.getByRole("button", { name: "Ajouter", exact: true }).click();
}

it("orders: refused without reference, created, status changed, edited and deleted", async () => {
  const { page, messages, rows } = await openPurchasingPage();
  await page.click("#show-orders");
  await page.getByRole("heading", { name: "Bon de commande fournisseur" }).waitFor();

  await page.getByRole("button", { name: "Nouveau bon de commande" }).click();
  const dialog = await fillDocument(page, "Nouveau bon de commande fournisseur", "", "4");
  await dialog.getByRole("button", { name: "Enregistrer le bon de commande" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Saisissez la référence du bon de commande fournisseur.");
  expect(await rows("SELECT COUNT(*) AS n FROM supplier_purchase_orders")).toEqual([{ n: 0 }]);
  await page.fill("#supplier-doc-reference", "BCF-001");
  await dialog.getByRole("button", { name: "Enregistrer le bon de commande" }).click();
  await dialog.waitFor({ state: "detached" });
  const row = page.getByRole("row", { name: /BCF-001/ });
  await row.waitFor();
  expect(await row.innerText()).toMatch(/Sté Amal[\s\S]*Brouillon[\s\S]*11\.900 TND/);

  await row.getByTitle("Changer le statut").click();
  await page.getByRole("button", { name: "Annulé", exact: true }).click();
  await expect.poll(() => row.innerText()).toContain("Annulé");
  expect(await page.getByRole("button", { name: "Modifier", exact: true }).count()).toBe(0);

  await page.click("#grant");
  await row.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier le bon de commande fournisseur" });
  await expect.poll(() => page.inputValue("#supplier-doc-reference")).toBe("BCF-001");
  await page.fill("#supplier-doc-reference", "BCF-002");
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edit.waitFor({ state: "detached" });
  const edited = page.getByRole("row", { name: /BCF-002/ });
  await edited.waitFor();
  expect(await edited.innerText()).toContain("Annulé");

  journey.answer(...confirmAnswers(true));
  await edited.getByRole("button", { name: "Supprimer" }).click();
  await page.getByText("Aucun bon de commande trouvé").waitFor();
  expect(journey.dialogs().at(-1)).toMatchObject({
    dialog: "confirm",
    message: "Êtes-vous sûr de vouloir supprimer ce bon de commande fournisseur ?",
    title: "Confirmation",
  });
  expect(await rows("SELECT stock FROM products WHERE name = 'Écrou M8'")).toEqual([{ stock: 0 }]);
});

it("receipts: saved into stock, edited, deleted, two turned into the prefilled invoice", async () => {
  const { page, messages, rows, violations, execute } = await openPurchasingPage();
  await page.click("#show-receipts");
  await page.getByRole("heading", { name: "Bon de réception" }).waitFor();
  const stock = async () => (await rows("SELECT stock FROM products WHERE name = 'Écrou M8'"))[0].stock;

  for (const [reference, quantity] of [
    ["BR-1", "2"],
    ["BR-2", "3"],
    ["BR-3", "5"],
  ]) {
    await page.getByRole("button", { name: "Nouveau bon de réception" }).click();
    const dialog = await fillDocument(page, "Nouveau bon de réception", reference, quantity);
    await dialog.getByRole("button", { name: "Enregistrer le bon de réception" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("row", { name: new RegExp(reference) }).waitFor();
  }
  expect(await stock()).toBe(10);
  expect(await page.getByRole("button", { name: "Transformer en Facture Fournisseur" }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Modifier", exact: true }).count()).toBe(0);

  await page.click("#grant");
  await page.getByRole("row", { name: /BR-3/ }).getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier le bon de réception" });
  await edit.getByRole("row", { name: /Écrou M8/ }).waitFor();
  await page.fill("#supplier-line-quantity", "1");
  await addNutLine(page, edit, "1");
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edit.waitFor({ state: "detached" });
  await expect.poll(stock).toBe(11);

  journey.answer(...confirmAnswers(true));
  await page.getByRole("row", { name: /BR-3/ }).getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("row", { name: /BR-3/ }).waitFor({ state: "detached" });
  expect(journey.dialogs().at(-1)).toMatchObject({
    message: "Supprimer ce bon de réception ? Le mouvement de stock (entrée) associé sera également supprimé et le stock corrigé.",
  });
  expect(await stock()).toBe(5);

  await page.getByRole("button", { name: "Transformer en Facture Fournisseur" }).click();
  const transform = page.getByRole("dialog", { name: "Transformer en Facture Fournisseur" });
  await page.selectOption("#transform-supplier", { label: "Sté Amal" });
  await transform.getByLabel("Tout sélectionner").check();
  await transform.getByText("2 bon(s) de réception sélectionné(s)").waitFor();
  await transform.getByRole("button", { name: "Transformer en Facture Fournisseur" }).click();
  const invoice = page.getByRole("dialog", { name: "Nouvelle facture fournisseur" });
  await invoice.waitFor();
  await expect.poll(() => page.inputValue("#supplier-doc-notes")).toBe("Issue des bons de réception : BR-1, BR-2");
  await page.fill("#supplier-doc-reference", "FAC-77");
  const asked = questions().length;
  await invoice.getByRole("button", { name: "Enregistrer la facture" }).click();
  await invoice.waitFor({ state: "detached" });
  await expect.poll(() => page.getByRole("row", { name: /BR-1/ }).innerText()).toMatch(/Transformé\s+FAC-77/);
  expect(await page.getByRole("row", { name: /BR-2/ }).innerText()).toMatch(/Transformé\s+FAC-77/);
  expect(await page.getByRole("row", { name: /BR-1/ }).getByRole("button", { name: "Modifier" }).count()).toBe(0);
  expect(questions().length).toBe(asked);
  expect(await stock()).toBe(5);
  expect(messages()).toEqual([]);

  // The invoice keeps its receipts' supplier: another one is refused with the creation's message.
  await execute("INSERT INTO fournisseurs (societe, is_active) VALUES ('Sté Badr', 1)");
  await page.click("#show-invoices");
  await page.getByRole("row", { name: /FAC-77/ }).getByRole("button", { name: "Modifier" }).click();
  const edited = page.getByRole("dialog", { name: "Modifier la facture fournisseur" });
  await expect.poll(() => page.inputValue("#supplier-doc-reference")).toBe("FAC-77");
  await page.selectOption("#supplier-doc-supplier", { label: "Sté Badr" });
  await edited.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Tous les bons de réception doivent appartenir au fournisseur de la facture.");
  expect(questions().length).toBe(asked);

  // A line added to it gets the stock question; "Oui" enters the 4 added units, not the received ones again.
  await page.selectOption("#supplier-doc-supplier", { label: "Sté Amal" });
  await addNutLine(page, edited, "4");
  await expect.poll(() => edited.getByRole("row", { name: /Écrou M8/ }).count()).toBe(3);
  journey.answer({ dialog: "ask", answer: true });
  await edited.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edited.waitFor({ state: "detached" });
  expect(journey.dialogs().at(-1)).toMatchObject({
    dialog: "ask",
    message: "Voulez-vous appliquer les mouvements de stock (entrée) pour les articles modifiés ?",
  });
  expect(await stock()).toBe(9);
  await expect.poll(() => page.getByRole("row", { name: /FAC-77/ }).innerText()).toMatch(/Sté Amal[\s\S]*26\.775 TND/);
  await page.click("#show-receipts");
  await expect.poll(() => page.getByRole("row", { name: /BR-2/ }).innerText()).toMatch(/Sté Amal[\s\S]*Transformé\s+FAC-77/);
  expect(await violations()).toEqual([]);
  expect(messages()).toHaveLength(1);
});
