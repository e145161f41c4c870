// Quotations and sales orders worked from the sidebar in real Chromium against the real host: a
// quotation written and converted, others rejected and deleted, an order through the quotation
// lookup, advances refused and booked, a delivery note made after the negative-stock question, a
// locked order edited, the access-gated buttons and an order deleted after a refusal.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { unlockApp } from "../support/browser";
import { confirmAnswers, openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/sales.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  const { lastInsertId: vis } = await db.execute("INSERT INTO products (name, buy_price, sell_price, stock) VALUES ('Vis', 5, 10, 2)");
  await db.execute("INSERT INTO stock_movements (product_id, type, quantity, source) VALUES (?, 'IN', 2, 'manual')", [vis]);
});

afterAll(() => journey?.stop());

async function start() {
  const { page, messages, errors } = await openJourneyPage(journey, "/__test/sales.html");
  await unlockApp(page);
  return { page, messages, errors, ...pageChecks(page) };
}

async function openView(page: Page, label: string, heading: string) {
  const sidebar = page.locator("aside");
  const group = sidebar.locator("li", { has: page.getByRole("button", { name: "Vente", exact: true }) }).first();
  if (!(await group.getByRole("button", { name: label, exact: true }).isVisible())) {
    await sidebar.getByRole("button", { name: "Vente", exact: true }).click();
  }
  await group.getByRole("button", { name: label, exact: true }).click();
  await page.locator("main").getByRole("heading", { name: heading, exact: true }).waitFor();
}

async function grantAccess(page: Page) {
  const entry = page.getByRole("button", { name: "Accès", exact: true });
  if (!(await entry.isVisible())) await page.getByRole("button", { name: "Utilitaires" }).click();
  await entry.click();
  await page.fill("#access-password", "730518");
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
}

// The element lies inside the window and nothing covers its centre: the user sees it without
// scrolling anything.
const seenWithoutScrolling = (locator: Locator) =>
  locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.top < 0 || box.left < 0 || box.bottom > window.innerHeight || box.right > window.innerWidth) return false;
    const shown = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return shown !== null && element.contains(shown);
  });

async function chooseClient(page: Page, editor: Locator) {
  await editor.getByRole("button", { name: "Cliquer pour choisir un client…" }).click();
  const row = page.getByRole("row", { name: /Sté Jasmin/ });
  await row.hover();
  await row.getByRole("button", { name: "Choisir" }).click();
}

async function addLine(page: Page, editor: Locator, prefix: string, quantity: string, remise: string) {
  await editor.getByRole("button", { name: "Choisir…" }).click();
  await page.getByTestId("picker-row").filter({ hasText: "Vis" }).dblclick();
  await page.fill(`#${prefix}-quantity`, quantity);
  await page.fill(`#${prefix}-remise`, remise);
  await editor.getByRole("button", { name: "Ajouter", exact: true }).click();
}

// A quotation of 3 × 10.000 at 10 % and 19 %, saved: answers the conversion question with `button`.
async function newQuotation(page: Page, button: "Oui, convertir" | "Non, plus tard") {
  await page.getByRole("button", { name: "Nouveau Devis" }).click();
  const editor = page.getByRole("dialog", { name: "Nouveau Devis" });
  await chooseClient(page, editor);
  await addLine(page, editor, "quotation", "3", "10");
  expect(await editor.getByTestId("totals-box").innerText()).toMatch(/27\.000 TND[\s\S]*5\.130 TND[\s\S]*1\.000 TND[\s\S]*33\.130 TND/);
  await editor.getByRole("button", { name: "Enregistrer le devis" }).click();
  const question = page.getByRole("dialog", { name: "Convertir en Bon de Commande ?" });
  await question.waitFor();
  // The question stays through Escape.
  await page.keyboard.press("Escape");
  await question.waitFor();
  await question.getByRole("button", { name: button }).click();
  if (button === "Oui, convertir") {
    const success = page.getByRole("dialog", { name: "✓ Succès" });
    await success.getByText("bon de commande créé avec succès").waitFor();
    await success.getByRole("button", { name: "Fermer" }).click();
  }
  await question.waitFor({ state: "detached" });
}

it("writes, converts, rejects and deletes quotations", async () => {
  const { page, messages, errors, rows } = await start();
  await openView(page, "Devis", "Devis");

  await newQuotation(page, "Oui, convertir");
  const first = page.getByRole("row", { name: /DEV-00001/ });
  await first.getByText("Accepté").waitFor();
  expect(await first.getByRole("button", { name: /→ BC/ }).count()).toBe(0);
  expect(await first.getByRole("button", { name: "Rejeter" }).count()).toBe(0);
  expect(await rows("SELECT document_number, total_amount, status FROM quotations")).toEqual([
    { document_number: "DEV-00001", total_amount: 33.13, status: "accepted" },
  ]);
  expect(await rows("SELECT document_number, total_amount, quotation_id FROM sales_orders")).toEqual([
    { document_number: "BC-00001", total_amount: 33.13, quotation_id: 1 },
  ]);

  // An emptied quantity is refused.
  await page.getByRole("button", { name: "Nouveau Devis" }).click();
  const editor = page.getByRole("dialog", { name: "Nouveau Devis" });
  await editor.getByRole("button", { name: "Choisir…" }).click();
  await page.getByTestId("picker-row").filter({ hasText: "Vis" }).dblclick();
  await page.fill("#quotation-quantity", "");
  await editor.getByRole("button", { name: "Ajouter", exact: true }).click();
  await expect.poll(() => messages().at(-1)).toBe("Veuillez sélectionner un article et une quantité valide");

  // On a 1366×768 screen, with three lines, the editor's actions stay in view.
  await page.setViewportSize({ width: 1366, height: 768 });
  for (const quantity of ["1", "2", "3"]) {
    await page.fill("#quotation-quantity", quantity);
    await editor.getByRole("button", { name: "Ajouter", exact: true }).click();
  }
  await editor.getByRole("button", { name: "Retirer la ligne" }).nth(2).waitFor();
  for (const name of ["Enregistrer le devis", "Annuler"]) expect(await seenWithoutScrolling(editor.getByRole("button", { name })), name).toBe(true);
  await editor.getByRole("button", { name: "Annuler" }).click();

  await newQuotation(page, "Non, plus tard");
  await newQuotation(page, "Non, plus tard");
  journey.answer(...confirmAnswers(true));
  await page.getByRole("row", { name: /DEV-00002/ }).getByRole("button", { name: "Rejeter" }).click();
  await page.getByRole("row", { name: /DEV-00002/ }).getByText("Rejeté").waitFor();

  // Without the grant no pencil nor trash; with it the third quotation is deleted.
  expect(await page.getByRole("button", { name: "Supprimer" }).count()).toBe(0);
  await grantAccess(page);
  expect(await page.getByRole("row", { name: /DEV-00002/ }).getByRole("button", { name: "Modifier" }).count()).toBe(0);
  journey.answer(...confirmAnswers(true));
  await page.getByRole("row", { name: /DEV-00003/ }).getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("row", { name: /DEV-00003/ }).waitFor({ state: "detached" });
  await page.getByText("2 devis trouvé(s)").waitFor();
  expect(await rows("SELECT document_number, status FROM quotations ORDER BY id")).toEqual([
    { document_number: "DEV-00001", status: "accepted" },
    { document_number: "DEV-00002", status: "rejected" },
  ]);
  expect(errors).toEqual([]);
});

it("makes an order from a quotation, takes advances, delivers it and keeps a delivered order's lines", async () => {
  const { page, messages, errors, rows, execute, stockViolations } = await start();
  await openView(page, "Bon de commande", "Bons de Commande");

  // Through the lookup: the already ordered quotation is refused, the rejected one imported.
  await page.getByRole("button", { name: "Créer", exact: true }).click();
  const editor = page.getByRole("dialog", { name: "Nouveau Bon de Commande" });
  await page.fill("#order-lookup", "00001");
  await page.press("#order-lookup", "Enter");
  await editor.getByText("Le devis DEV-00001 a déjà un bon de commande associé.").waitFor();
  await page.fill("#order-lookup", "_");
  await editor.getByRole("button", { name: "Rechercher" }).click();
  await editor.getByText(/Aucun devis trouvé avec ce numéro/).waitFor();
  await page.fill("#order-lookup", "00002");
  await editor.getByRole("button", { name: "Rechercher" }).click();
  await editor.getByText(/trouvé — le BC recevra un nouveau numéro/).waitFor();
  expect(await editor.getByRole("button", { name: "Sté Jasmin" }).count()).toBe(1);
  await editor.getByRole("button", { name: "Enregistrer le BC" }).click();
  await editor.waitFor({ state: "detached" });
  expect(await rows("SELECT document_number, quotation_id, status, total_amount, delivery_date FROM sales_orders ORDER BY id")).toEqual([
    { document_number: "BC-00001", quotation_id: 1, status: "pending", total_amount: 33.13, delivery_date: null },
    { document_number: "BC-00002", quotation_id: 2, status: "pending", total_amount: 33.13, delivery_date: null },
  ]);

  // Advances: above the total, then a cheque without due date, refused with nothing written.
  const order = page.getByRole("row", { name: /BC-00001/ });
  await order.getByRole("button", { name: "Avance" }).click();
  const advance = page.getByRole("dialog", { name: "Enregistrer une Avance" });
  await page.fill("#advance-amount", "33.131");
  await advance.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await advance.getByText("L'avance ne peut pas dépasser le total (33.130 TND)").waitFor();
  await page.fill("#advance-amount", "10");
  await advance.getByRole("button", { name: "Chèque" }).click();
  await page.fill("#incoming-reference", "CH-7");
  await page.fill("#incoming-bank", "STB");
  await advance.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await advance.getByText("Pour un chèque, référence, échéance et banque sont obligatoires.").waitFor();
  expect(await rows("SELECT id FROM reglements")).toEqual([]);
  await advance.getByRole("button", { name: "Espèces" }).click();
  await advance.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await advance.waitFor({ state: "detached" });
  await order.getByText("10.000 TND").waitFor();
  expect(await rows("SELECT amount FROM caisse_movements")).toEqual([{ amount: 10 }]);

  // Delivery of 3 with 2 in stock: "no" writes nothing, "yes" delivers.
  journey.answer(...confirmAnswers(false));
  await order.getByRole("button", { name: "Créer BL" }).click();
  await order.getByRole("button", { name: "Créer BL" }).waitFor();
  await expect.poll(() => order.getByRole("button", { name: "Créer BL" }).isEnabled()).toBe(true);
  expect(await rows("SELECT id FROM delivery_notes")).toEqual([]);
  journey.answer(...confirmAnswers(true));
  await order.getByRole("button", { name: "Créer BL" }).click();
  await order.getByText("Confirmé / Livré").waitFor();
  await expect.poll(() => messages().at(-1)).toBe("Bon de livraison créé avec succès");
  expect(await rows("SELECT stock FROM products")).toEqual([{ stock: -1 }]);
  expect(await stockViolations()).toEqual([]);

  // The delivered order keeps its lines when its header changes; without the grant no pencil nor trash.
  expect(await page.getByRole("button", { name: "Modifier" }).count()).toBe(0);
  await grantAccess(page);
  expect(await order.getByRole("button", { name: "Supprimer ce bon de commande" }).count()).toBe(0);
  await order.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier le bon de commande BC-00001" });
  await edit.getByText("Un bon de livraison finalisé existe").waitFor();
  expect(await edit.getByRole("button", { name: "Retirer la ligne" }).count()).toBe(0);
  await page.fill("#order-notes", "Livré en une fois");
  // The database's refusal is shown as it came, and the editor keeps what was typed.
  await execute("CREATE TRIGGER refused_order BEFORE UPDATE ON sales_orders BEGIN SELECT RAISE(ABORT, 'écriture refusée par la base'); END");
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await expect.poll(() => messages().at(-1)).toContain("écriture refusée par la base");
  await execute("DROP TRIGGER refused_order");
  expect(await page.inputValue("#order-notes")).toBe("Livré en une fois");
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edit.waitFor({ state: "detached" });
  expect(await rows("SELECT notes, total_amount FROM sales_orders WHERE document_number = 'BC-00001'")).toEqual([
    { notes: "Livré en une fois", total_amount: 33.13 },
  ]);
  expect(await rows("SELECT quantity FROM sales_order_items so JOIN sales_orders o ON o.id = so.sales_order_id WHERE o.document_number = 'BC-00001'")).toEqual([
    { quantity: 3 },
  ]);

  // Deleting the other order: "no" keeps it, a refusal is shown by its message, "yes" removes it.
  const other = page.getByRole("row", { name: /BC-00002/ });
  const asked = journey.dialogs().length;
  journey.answer(...confirmAnswers(false));
  await other.getByRole("button", { name: "Supprimer ce bon de commande" }).click();
  await expect.poll(() => journey.dialogs().length).toBe(asked + 1);
  expect(journey.lastDialog()).toMatchObject({ dialog: "confirm", message: "Êtes-vous sûr de vouloir supprimer ce bon de commande ?", title: "Confirmation" });
  expect(await rows("SELECT document_number FROM sales_orders ORDER BY id")).toEqual([{ document_number: "BC-00001" }, { document_number: "BC-00002" }]);
  await execute("INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date) VALUES ('BL-T', 1, 2, '2026-01-05')");
  journey.answer(...confirmAnswers(true));
  await other.getByRole("button", { name: "Supprimer ce bon de commande" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Suppression interdite : un bon de livraison existe pour ce bon de commande.");
  await execute("DELETE FROM delivery_notes WHERE document_number = 'BL-T'");
  journey.answer(...confirmAnswers(true));
  await other.getByRole("button", { name: "Supprimer ce bon de commande" }).click();
  await other.waitFor({ state: "detached" });
  expect(await rows("SELECT document_number FROM sales_orders ORDER BY id")).toEqual([{ document_number: "BC-00001" }]);
  // The two refusals' logs are the only console errors.
  expect(errors).toEqual([
    expect.stringMatching(/^Error saving sales order: .*écriture refusée par la base/),
    expect.stringMatching(/^Failed to delete one of the sales orders: Error: Suppression interdite : un bon de livraison/),
  ]);
});
