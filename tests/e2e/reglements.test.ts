import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let accountId: number;

// The page's own hook: the bank's answer on a cheque.
interface ReglementsHooks {
  returnUnpaid: (instrumentId: number, bankAccountId: number) => Promise<void>;
}

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/reglements.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { recordInvoicePayment } = await import("../../ui/treasury/payments/invoicePayments");
  const db = await initDatabase();
  const { lastInsertId: clientId } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  accountId = (
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES ('Compte principal', 'BIAT', '0811', 'Velmora', 'manager', 0)`,
    )
  ).lastInsertId;
  const { lastInsertId: invoiceId } = await db.execute(
    "INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES ('FC-00001', ?, '2024-03-01', 100)",
    [clientId],
  );
  await recordInvoicePayment({
    invoiceId,
    clientId,
    clientName: "Sté Jasmin",
    invoiceNumber: "FC-00001",
    amount: 100,
    date: "2024-03-02",
    paymentMethod: "check",
    reference: "CH-1",
    bank: "STB",
    dueDate: "2024-04-01",
  });
});

afterAll(() => journey?.stop());

it("records, shows, changes and deletes an advance, and guards an unpaid cheque's payment", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/reglements.html");
  const { treasuryViolations: violations, rows } = pageChecks(page);
  await page.getByRole("heading", { name: "Gestion des règlements" }).waitFor();
  await page.getByRole("row", { name: /Règlement \(FC-00001\)/ }).waitFor();

  // Without access only the receipt and the new advance are offered.
  expect(await page.getByRole("button", { name: "Modifier le règlement" }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Supprimer le règlement" }).count()).toBe(0);

  // The advance dialog's checks, in order; nothing is written.
  await page.getByRole("button", { name: "Nouvelle avance" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await dialog.getByText("Veuillez sélectionner un client.").waitFor();
  await dialog.getByRole("button", { name: "Sélectionner un client..." }).click();
  await page.getByRole("row", { name: /Sté Jasmin/ }).hover();
  await page.getByRole("row", { name: /Sté Jasmin/ }).getByRole("button", { name: "Choisir" }).click();
  await page.fill("#advance-amount", "40");
  await dialog.getByRole("button", { name: "Virement" }).click();
  await page.fill("#incoming-reference", "V-9");
  await page.fill("#incoming-bank", "BIAT");
  await dialog.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await dialog.getByText("Pour un virement, référence, banque et compte destination sont obligatoires.").waitFor();
  expect(await rows("SELECT id FROM reglements WHERE type = 'avance'")).toEqual([]);

  // By cheque: listed as "Avance", its instrument in the portfolio.
  await dialog.getByRole("button", { name: "Chèque" }).click();
  await page.fill("#incoming-reference", "CH-40");
  await page.locator("#incoming-due-date").click();
  await page.getByRole("button", { name: "Aujourd'hui" }).last().click();
  await dialog.getByRole("button", { name: "Enregistrer l'avance" }).click();
  await dialog.waitFor({ state: "detached" });
  const advanceRow = page.getByRole("row", { name: /Avance/ }).filter({ hasNotText: "Apurement" });
  await advanceRow.waitFor();
  expect(await rows("SELECT type, reference, amount, status FROM portefeuille_items ORDER BY id")).toEqual([
    { type: "check", reference: "CH-1", amount: 100, status: "en_portefeuille" },
    { type: "check", reference: "CH-40", amount: 40, status: "en_portefeuille" },
  ]);
  expect(await page.getByTestId("reglements-footer").innerText()).toMatch(/2 règlement\(s\) — dont 1 avance\(s\)\s+Total: 140\.000 TND/);
  expect(await violations()).toEqual([]);

  // The reference as the list shows it finds its payment, and only it.
  const [advance] = await rows("SELECT id FROM reglements WHERE type = 'avance'");
  const footer = page.getByTestId("reglements-footer");
  await page.fill("#reglements-search", String(advance.id).padStart(5, "0"));
  await footer.getByText("1 règlement(s) — dont 1 avance(s)").waitFor();
  expect(await advanceRow.count()).toBe(1);
  await page.fill("#reglements-search", "");
  await footer.getByText("2 règlement(s) — dont 1 avance(s)").waitFor();

  // With access: an amount of 0 is refused on the spot; a valid change reaches the instrument.
  await page.click("#grant");
  await advanceRow.getByRole("button", { name: "Modifier le règlement" }).click();
  await page.fill("#edit-amount", "0");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByText("Le montant doit être positif.").waitFor();
  await page.fill("#edit-amount", "45.5");
  await page.getByRole("button", { name: "Enregistrer" }).click();
  await page.getByRole("cell", { name: "45.500 TND" }).waitFor();
  expect(await rows("SELECT amount FROM portefeuille_items WHERE reference = 'CH-40'")).toEqual([{ amount: 45.5 }]);
  expect(await violations()).toEqual([]);

  // The receipt.
  await advanceRow.getByRole("button", { name: "Voir / Imprimer" }).click();
  await page.getByText("Reçu de paiement").first().waitFor();
  await page.getByText(/REG 0000\d/).first().waitFor();
  await page.keyboard.press("Escape");

  // Deleting the advance removes its instrument too.
  await advanceRow.getByRole("button", { name: "Supprimer le règlement" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Supprimer" }).click();
  await advanceRow.waitFor({ state: "detached" });
  expect(await rows("SELECT reference FROM portefeuille_items")).toEqual([{ reference: "CH-1" }]);
  expect(await violations()).toEqual([]);

  // The invoice's cheque comes back unpaid: its delete is disabled with the refusal as tooltip.
  const [cheque] = await rows("SELECT id FROM portefeuille_items WHERE reference = 'CH-1'");
  await page.evaluate(([id, account]) => (window as unknown as ReglementsHooks).returnUnpaid(id, account), [Number(cheque.id), accountId]);
  await page.reload();
  await page.click("#grant");
  const paymentRow = page.getByRole("row", { name: /Règlement \(FC-00001\)/ });
  await paymentRow.waitFor();
  expect(await paymentRow.getByRole("button", { name: "Supprimer le règlement" }).isDisabled()).toBe(true);
  expect(await paymentRow.locator("span[title]").getAttribute("title")).toBe(
    "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.",
  );
  expect(await violations()).toEqual([]);
  expect(errors).toEqual([]);
});
