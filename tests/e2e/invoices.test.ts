import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { goTo, hiddenInMain, openAppWithAccess } from "../support/appLayout";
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

// Five years of books on the same host: thousands of invoices inserted at once, spread over four
// clients (an accented name in capitals, an unaccented one, one holding "%" and "_"), some paid in
// part or in full, pairs of them made at the same second; and far down, one of a client with a far
// longer name, for a far larger total. The page reads them in windows.
describe("a list of thousands of invoices", () => {
  const BULK = 3000;
  const CLIENTS = ["SOCIÉTÉ ÉLAN", "Elan Nord", "Remise 100% _Sud_", "Sté Lambda"];
  const FAR = { n: 1200, number: "FC-11200", client: "Groupement des Industries Mécaniques et des Services Portuaires du Grand Sahel et du Cap Bon" };
  let clientIds: number[];
  let page: Page;
  let messages: () => string[];
  let errors: string[];
  // Every listed invoice's number, newest first.
  let order: string[];
  const footer = () => page.getByTestId("invoices-footer");
  const search = () => page.locator("#invoices-search");

  beforeAll(async () => {
    // Written through a first page (the host serves the latest page alone), then listed by another.
    const writer = await openJourneyPage(journey, "/__test/invoices.html");
    const { execute } = pageChecks(writer.page);
    clientIds = [];
    for (const name of [...CLIENTS, FAR.client]) clientIds.push(((await execute("INSERT INTO clients (societe, nom) VALUES (?, '')", [name])) as { lastInsertId: number }).lastInsertId);
    await execute(
      `INSERT INTO invoices (document_number, client_id, date, created_at, total_amount)
       WITH RECURSIVE series(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM series WHERE n < ?)
       SELECT printf('FC-%05d', 10000 + n), CASE WHEN n = ? THEN ? ELSE CASE n % 4 WHEN 0 THEN ? WHEN 1 THEN ? WHEN 2 THEN ? ELSE ? END END,
         date('2021-01-01', '+' || (n / 2) || ' hours'), datetime('2021-01-01 08:00:00', '+' || (n / 2) || ' hours'),
         CASE WHEN n = ? THEN 9876.543 ELSE ((n * 7919) % 900000) / 1000.0 + 10 END
       FROM series`,
      [BULK, FAR.n, clientIds[4], ...clientIds.slice(0, 4), FAR.n],
    );
    // A third of them paid by half, a few more in full.
    await execute(
      `INSERT INTO reglements (client_id, amount, date, payment_method, invoice_id)
       SELECT client_id, CASE WHEN n % 3 = 0 THEN round(total_amount / 2, 3) ELSE total_amount END, date, 'cash', id
       FROM (SELECT *, CAST(substr(document_number, 4) AS INTEGER) - 10000 AS n FROM invoices WHERE document_number >= 'FC-10001')
       WHERE n % 3 = 0 OR n % 5 = 0`,
    );
    await writer.page.close();
    ({ page, messages, errors } = await openJourneyPage(journey, "/__test/invoices.html"));
    await page.click("#grant");
    order = (await listed()).map((row) => row.document_number);
  });

  // The listed invoices as the books hold them, newest first, with what counts as paid on each.
  async function listed(clientId?: number) {
    return (await pageChecks(page).rows(
      `SELECT f.document_number, CAST(round(f.total_amount * 1000) AS INTEGER) AS total,
         (SELECT COALESCE(SUM(CAST(round(r.amount * 1000) AS INTEGER)), 0) FROM reglements r
          WHERE r.invoice_id = f.id AND COALESCE(r.counts_for_invoice, 1) = 1 AND r.type != 'avance') AS paid
       FROM invoices f JOIN clients c ON c.id = f.client_id
       WHERE ? IS NULL OR f.client_id = ? ORDER BY f.created_at DESC, f.id DESC`,
      [clientId ?? null, clientId ?? null],
    )) as { document_number: string; total: number; paid: number }[];
  }

  const tnd = (millimes: number) => `${(millimes / 1000).toFixed(3)} TND`;
  const footerOf = (rows: { total: number; paid: number }[]) => {
    const total = rows.reduce((sum, row) => sum + row.total, 0);
    const paid = rows.reduce((sum, row) => sum + row.paid, 0);
    return `${rows.length} facture(s) trouvée(s) Total: ${tnd(total)} Payé: ${tnd(paid)} Reste: ${tnd(total - paid)}`;
  };
  const footerText = async () => ((await footer().count()) ? (await footer().innerText()).replace(/\s+/g, " ").trim() : "");

  // The rows in the document: how many wait for their window, and those drawn, with where they stand.
  const drawn = () =>
    page.evaluate(() => {
      const rows = [...document.querySelectorAll<HTMLTableRowElement>("table tbody tr[data-index]")];
      const text = (row: HTMLTableRowElement, cell: number) => row.cells[cell]?.textContent?.trim() ?? "";
      return {
        busy: rows.filter((row) => row.getAttribute("aria-busy") === "true").length,
        rows: rows
          .filter((row) => row.getAttribute("aria-busy") !== "true")
          .map((row) => {
            const { top, bottom } = row.getBoundingClientRect();
            return {
              index: Number(row.dataset.index),
              number: text(row, 0),
              client: text(row, 1),
              paid: text(row, 5),
              rest: text(row, 6),
              top,
              height: bottom - top,
              inView: bottom > 0 && top < window.innerHeight,
              whole: top >= 0 && bottom <= window.innerHeight,
            };
          }),
      };
    });
  // Rows drawn in the window, none waiting, and each row the one the books hold at its place.
  const settledOn = async (numbers: string[]) => {
    const { busy, rows } = await drawn();
    return busy === 0 && rows.some((row) => row.inView) && rows.every((row) => row.number === numbers[row.index]);
  };
  const scrollTo = (share: number) =>
    page.evaluate((at) => {
      const scroller = document.scrollingElement!;
      scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * at;
    }, share);
  const inView = async () => (await drawn()).rows.filter((row) => row.inView);

  it("counts and sums every invoice in its footer, and finds accented capitals, % and _ as typed", async () => {
    await expect.poll(footerText).toBe(footerOf(await listed()));
    await expect.poll(() => settledOn(order)).toBe(true);

    const cases: [string, number][] = [
      ["élan", clientIds[0]],
      ["ÉLAN", clientIds[0]],
      ["elan", clientIds[1]],
      ["%", clientIds[2]],
      ["_", clientIds[2]],
    ];
    for (const [text, clientId] of cases) {
      const rows = await listed(clientId);
      await search().fill(text);
      await expect.poll(footerText, { message: text }).toBe(footerOf(rows));
      await expect.poll(() => settledOn(rows.map((row) => row.document_number)), { message: text }).toBe(true);
    }

    // Typed key by key with the first key's answers held back until the last key is in: the
    // list ends on the rows and the count of the whole text.
    await search().fill("");
    await expect.poll(() => settledOn(order)).toBe(true);
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    let held = 0;
    await page.route("**/__velmora/invoke", async (route) => {
      if (!(route.request().postData() ?? "").includes('"é"')) return route.fallback();
      held++;
      await gate;
      await route.fallback();
    });
    await search().pressSequentially("é");
    await expect.poll(() => held).toBeGreaterThan(0);
    await search().pressSequentially("lan");
    release();
    const elan = await listed(clientIds[0]);
    await expect.poll(footerText).toBe(footerOf(elan));
    await expect.poll(() => settledOn(elan.map((row) => row.document_number))).toBe(true);
    await page.unrouteAll({ behavior: "wait" });
    // The held answers have gone through; the list still shows the whole text's rows.
    expect(await footerText()).toBe(footerOf(elan));
    expect((await drawn()).rows.every((row) => row.client === CLIENTS[0])).toBe(true);

    // Typed quickly with nothing held.
    await search().fill("");
    await search().pressSequentially("REMISE 100%");
    const remise = await listed(clientIds[2]);
    await expect.poll(footerText).toBe(footerOf(remise));
    await expect.poll(() => settledOn(remise.map((row) => row.document_number))).toBe(true);
    await search().fill("");
    await expect.poll(footerText).toBe(footerOf(await listed()));
    expect(errors).toEqual([]);
  });

  it("draws the rows at the middle once scrolled there, and reaches the oldest invoice on End and the newest on Home", async () => {
    await expect.poll(() => settledOn(order)).toBe(true);
    await scrollTo(0.5);
    await expect.poll(() => settledOn(order)).toBe(true);
    const middle = await inView();
    const centre = middle[Math.floor(middle.length / 2)].index;
    expect(Math.abs(centre - order.length / 2)).toBeLessThan(order.length * 0.05);

    // A click on a cell's text leaves the focus in the page; End and Home go to the very ends.
    await page.getByRole("cell", { name: middle[0].client, exact: true }).first().click();
    await page.keyboard.press("End");
    await expect
      .poll(async () => (await settledOn(order)) && (await inView()).find((row) => row.index === order.length - 1)?.whole)
      .toBe(true);
    expect((await inView()).at(-1)?.number).toBe(order.at(-1));
    expect(order.at(-1)).toBe("FC-10001");
    await page.keyboard.press("Home");
    await expect.poll(async () => (await settledOn(order)) && (await inView()).find((row) => row.index === 0)?.whole).toBe(true);
    expect(errors).toEqual([]);
  });

  it("keeps the rows in view where they were after a row is paid or deleted", async () => {
    await scrollTo(0.4);
    await expect.poll(() => settledOn(order)).toBe(true);
    // Rows wholly in the window, among them one left to pay and one with nothing paid.
    const before = (await inView()).filter((row) => row.whole);
    const unpaid = (await listed()).filter((row) => row.paid === 0);
    const [toPay, toDelete] = before.filter((row) => unpaid.some((each) => each.document_number === row.number)).slice(-2);
    expect(toDelete).toBeDefined();

    const payRow = page.getByRole("row", { name: new RegExp(`^${toPay.number}\\b`) });
    await payRow.getByRole("button", { name: "Paiement" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Enregistrer le paiement" }).click();
    await dialog.waitFor({ state: "detached" });
    order = (await listed()).map((row) => row.document_number);
    await expect.poll(async () => (await inView()).find((row) => row.number === toPay.number)?.rest).toBe("0.000 TND");
    await expect.poll(() => settledOn(order)).toBe(true);
    const paid = (await inView()).find((row) => row.number === toPay.number)!;
    expect(paid.paid).toBe(tnd((await listed()).find((row) => row.document_number === toPay.number)!.total));
    expect(Math.abs(paid.top - toPay.top)).toBeLessThan(toPay.height);
    expect((await inView()).filter((row) => row.whole).map((row) => row.number)).toEqual(before.map((row) => row.number));
    await expect.poll(footerText).toBe(footerOf(await listed()));

    // The row above the deleted one stays where it stood; the rows below it move up by one.
    const above = before[before.findIndex((row) => row.number === toDelete.number) - 1];
    journey.answer(...confirmAnswers(true));
    await page.getByRole("row", { name: new RegExp(`^${toDelete.number}\\b`) }).getByRole("button", { name: "Supprimer cette facture" }).click();
    await page.getByRole("row", { name: new RegExp(`^${toDelete.number}\\b`) }).waitFor({ state: "detached" });
    order = (await listed()).map((row) => row.document_number);
    await expect.poll(() => settledOn(order)).toBe(true);
    await expect.poll(footerText).toBe(footerOf(await listed()));
    const after = await inView();
    expect(Math.abs(after.find((row) => row.number === above.number)!.top - above.top)).toBeLessThan(above.height);
    expect(journey.lastDialog()).toMatchObject({ dialog: "confirm" });
    expect(messages()).toEqual([]);
    expect(errors).toEqual([]);
  });

  // In the application itself, as a user meets it: the headings stand over their cells, and no
  // cell's content overflows it, from the first rows to the far row, whose name and total are the
  // list's widest; every column and row action stays in the window.
  it("keeps its columns' widths from its first rows to a far row of a longer name and a larger total", async () => {
    const app = await openAppWithAccess(journey.browser, journey.host.url);
    await goTo(app.page, ["Vente"], "Facture client");
    await app.page.locator("main tbody tr[data-index]:not([aria-busy])").first().waitFor();
    // Measured in the faces the rows are drawn in, once every face they asked for has arrived.
    await app.page.evaluate(() => document.fonts.ready);
    const columns = (number: string) =>
      app.page.evaluate((wanted) => {
        const table = document.querySelector("main table")!;
        const edges = (cells: Element[]) => cells.map((cell) => Math.round(cell.getBoundingClientRect().right * 2) / 2);
        const rows = [...table.querySelectorAll<HTMLTableRowElement>("tbody tr[data-index]")];
        const row = rows.find((each) => each.cells[0]?.textContent?.trim() === wanted);
        return {
          headings: edges([...table.querySelectorAll("thead th")]),
          cells: row ? edges([...row.cells]) : [],
          overflowing: rows.flatMap((each) => [...each.cells].filter((cell) => cell.scrollWidth > cell.clientWidth + 1).map((cell) => cell.textContent)),
        };
      }, number);
    const top = await columns(order[0]);
    expect(top.cells).toEqual(top.headings);
    expect(top.overflowing).toEqual([]);

    // Scrolled on until the far row is drawn, then to it.
    const position = order.indexOf(FAR.number);
    const toFarRow = () =>
      expect
        .poll(() =>
          app.page.evaluate(
            ({ number, at }) => {
              const table = document.querySelector("main table")!;
              let scroller = table.parentElement!;
              while (scroller.hasAttribute("data-table-block") || scroller.scrollHeight <= scroller.clientHeight) scroller = scroller.parentElement!;
              const rows = [...table.querySelectorAll<HTMLTableRowElement>("tbody tr[data-index]")];
              const far = rows.find((row) => row.cells[0]?.textContent?.trim() === number);
              if (far) {
                far.scrollIntoView({ block: "center" });
                return !rows.some((row) => row.getAttribute("aria-busy") === "true");
              }
              const last = rows.at(-1)!;
              scroller.scrollTop += (at - Number(last.dataset.index)) * last.getBoundingClientRect().height;
              return false;
            },
            { number: FAR.number, at: position },
          ),
        )
        .toBe(true);
    await toFarRow();
    const far = await columns(FAR.number);
    expect(far).toEqual({ ...top, cells: top.headings });
    expect(await app.page.locator("main tbody tr", { hasText: FAR.number }).innerText()).toContain(FAR.client);
    expect(await hiddenInMain(app.page)).toEqual([]);

    // In a narrower window the rows cannot fit: the table keeps the width its widest rows need,
    // scrolling sideways in its own block (the page itself does not), and its columns keep their
    // widths from the far row back up to the top.
    await app.page.setViewportSize({ width: 1100, height: 768 });
    const sideways = () =>
      app.page.evaluate(() => {
        const block = document.querySelector("main table")!.parentElement!;
        return { table: block.scrollWidth > block.clientWidth + 1, page: document.documentElement.scrollWidth > window.innerWidth };
      });
    await expect.poll(sideways).toEqual({ table: true, page: false });
    await toFarRow();
    const narrow = await columns(FAR.number);
    expect(narrow.cells).toEqual(narrow.headings);
    expect(narrow.overflowing).toEqual([]);
    await app.page.getByRole("cell", { name: FAR.client }).click();
    await app.page.keyboard.press("Home");
    await expect.poll(async () => (await columns(order[0])).cells.length).toBeGreaterThan(0);
    expect(await columns(order[0])).toEqual({ ...narrow, cells: narrow.headings });
    expect(await sideways()).toEqual({ table: true, page: false });
    expect(app.errors).toEqual([]);
  });
});
