import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let page: Page;
let errors: string[];
let messages: () => string[];

// The page's own hook.
interface PortfolioHooks {
  balances: () => Promise<{ caisse: number; accounts: Record<string, number> }>;
}

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/portfolio.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { recordInvoicePayment } = await import("../../ui/treasury/payments/invoicePayments");
  const db = await initDatabase();
  const { lastInsertId: clientId } = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')");
  for (const [name, bank] of [
    ["Compte A", "BIAT"],
    ["Compte B", "STB"],
  ]) {
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, ?, ' 0811 ', 'Velmora', 'associe', 1000)`,
      [name, bank],
    );
  }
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
  ({ page, errors, messages } = await openJourneyPage(journey, "/__test/portfolio.html"));
});

afterAll(() => journey?.stop());

const violations = () => pageChecks(page).treasuryViolations();
const rows = (text: string) => pageChecks(page).rows(text);
const balances = () => page.evaluate(() => (window as unknown as PortfolioHooks).balances());
const show = async (view: string, heading: string) => {
  await page.click(`#show-${view}`);
  await page.getByRole("heading", { name: heading, exact: true }).waitFor();
};
const instrumentRow = (reference: string) => page.getByRole("row").filter({ hasText: reference });
const invoiceStatus = async () => (await rows("SELECT status FROM invoices"))[0].status;
// The page's messages are read once each, in order.
let messagesRead = 0;
const nextMessage = async () => {
  await expect.poll(() => messages().length).toBeGreaterThan(messagesRead);
  return messages()[messagesRead++];
};
const pickToday = async (selector: string) => {
  await page.locator(selector).click();
  await page.getByRole("button", { name: "Aujourd'hui" }).last().click();
};

describe("portfolio journey", () => {
it("takes an invoice's cheque to the bank, back unpaid, and settles it in cash", async () => {
  await show("portefeuille", "Portefeuille");
  const row = instrumentRow("CH-1");
  await row.getByRole("button", { name: "Vers banque" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  expect(await nextMessage()).toBe("Choisissez un compte bancaire.");
  expect(await rows("SELECT status FROM portefeuille_items")).toEqual([{ status: "en_portefeuille" }]);
  await page.selectOption("#deposit-account", { label: "Compte A — BIAT" });
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByText("Aucun instrument").waitFor();
  expect(await violations()).toEqual([]);

  await show("banque", "Instruments en banque");
  await row.getByRole("cell", { name: "Compte A" }).waitFor();
  await row.getByRole("button", { name: "Mettre en impayé" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByText("Aucun instrument").waitFor();
  expect(await invoiceStatus()).toBe("unpaid");
  expect(await violations()).toEqual([]);

  await show("impayes", "Impayés");
  await row.getByRole("button", { name: "Apurer" }).click();
  await page.getByRole("dialog").getByText("Sté Jasmin").waitFor();
  await page.getByRole("button", { name: "Confirmer l'apurement" }).click();
  await page.getByText("Aucun instrument").waitFor();
  expect(await invoiceStatus()).toBe("paid");
  expect(await rows("SELECT payment_method, reference, amount FROM reglements WHERE type = 'reglement_impaye'")).toEqual([
    { payment_method: "cash", reference: "CH-1", amount: 100 },
  ]);
  expect((await balances()).caisse).toBe(100);
  expect(await violations()).toEqual([]);
});

it("records an opening cheque, takes it to unpaid, refuses its settlement and writes it off", async () => {
  await show("ancienne-situation", "Ancienne situation");
  const submit = page.getByRole("button", { name: "Enregistrer dans le portefeuille" });
  const expectError = async (text: string) => {
    await submit.click();
    await page.getByRole("alert").filter({ hasText: text }).waitFor();
  };
  await expectError("Veuillez sélectionner un client.");
  await page.getByRole("button", { name: "Choisir" }).first().click();
  await page.getByRole("row", { name: /Sté Jasmin/ }).hover();
  await page.getByRole("row", { name: /Sté Jasmin/ }).getByRole("button", { name: "Choisir" }).click();
  await expectError("Le montant doit être supérieur à 0.");
  await page.fill("#opening-amount", "250");
  await expectError("La référence est obligatoire.");
  await page.fill("#opening-reference", "OUV-7");
  await expectError("L'échéance est obligatoire.");
  await pickToday("#opening-due-date");
  await expectError("La banque (émetteur) est obligatoire pour un chèque.");
  expect(await rows("SELECT id FROM portefeuille_items WHERE reference = 'OUV-7'")).toEqual([]);
  await page.fill("#opening-bank", "Attijari");
  await submit.click();
  await page.getByText("Instrument enregistré avec succès — visible dans Trésorerie → Portefeuille.").waitFor();
  await page.getByRole("row").filter({ hasText: "OUV-7" }).waitFor();
  // Without access the list has no actions.
  expect(await page.getByRole("columnheader", { name: "Actions" }).count()).toBe(0);

  await show("portefeuille", "Portefeuille");
  const row = instrumentRow("OUV-7");
  await row.getByRole("button", { name: "Vers banque" }).click();
  await page.selectOption("#deposit-account", { label: "Compte B — STB" });
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByText("Aucun instrument").waitFor();
  await show("banque", "Instruments en banque");
  await row.getByRole("button", { name: "Mettre en impayé" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await row.waitFor({ state: "detached" });

  await show("impayes", "Impayés");
  await row.getByRole("button", { name: "Apurer" }).click();
  await page.getByRole("button", { name: "Confirmer l'apurement" }).click();
  expect(await nextMessage()).toBe("Impossible de créer l'opération d'apurement.");
  // The refused settlement is also logged; the last scenario expects no other error.
  expect(errors.splice(0)).toEqual([expect.stringContaining("Impossible de créer l'opération d'apurement.")]);
  await row.waitFor();
  await row.getByRole("button", { name: "Marquer en perte" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByText("Aucun instrument").waitFor();
  expect(await violations()).toEqual([]);

  await page.getByRole("button", { name: "Historique" }).click();
  const history = page.getByRole("dialog");
  await history.getByRole("row").filter({ hasText: "CH-1" }).waitFor();
  await page.selectOption("#resolved-kind", "perte");
  await history.getByRole("row").filter({ hasText: "CH-1" }).waitFor({ state: "detached" });
  await history.getByRole("row").filter({ hasText: "OUV-7" }).waitFor();
  await history.getByRole("button", { name: "Fermer" }).first().click();
});

it("clears an opening engagement on its account and moves its debit to a new account", async () => {
  await show("ancienne-situation", "Ancienne situation");
  await page.getByRole("button", { name: /Insertion engagement bancaire/ }).click();
  await page.fill("#engagement-party", "Fournisseur Z");
  await page.fill("#engagement-amount", "300");
  await page.selectOption("#engagement-account", { label: "Compte A — BIAT" });
  expect(await page.inputValue("#engagement-ccb")).toBe("0811");
  await page.fill("#engagement-reference", "EM-1");
  await pickToday("#engagement-due-date");
  await page.getByRole("button", { name: "Insérer l'engagement bancaire" }).click();
  await page.getByText("Engagement enregistré avec succès — visible dans Trésorerie → Instruments en banque.").waitFor();
  expect(await rows("SELECT bank, ccb, status FROM portefeuille_items WHERE reference = 'EM-1'")).toEqual([
    { bank: "BIAT", ccb: "0811", status: "en_banque" },
  ]);

  await show("banque", "Instruments en banque");
  const row = instrumentRow("EM-1");
  await row.waitFor();
  expect(await row.getByRole("button", { name: "Mettre en impayé" }).count()).toBe(0);
  await page.selectOption("#portfolio-account", { label: "Compte B — STB" });
  await row.waitFor({ state: "detached" });
  await page.selectOption("#portfolio-account", { label: "Tous les comptes" });
  await row.getByRole("button", { name: "Marquer encaissé" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await row.waitFor({ state: "detached" });
  expect((await balances()).accounts).toEqual({ "Compte A": 700, "Compte B": 1000 });
  expect(await violations()).toEqual([]);

  await show("ancienne-situation", "Ancienne situation");
  await page.click("#grant");
  await page.getByRole("button", { name: /Insertion engagement bancaire/ }).click();
  await page.getByRole("row").filter({ hasText: "EM-1" }).getByRole("button", { name: "Modifier" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("Modifier l'opération — Insertion engagement bancaire").waitFor();
  await dialog.locator("#engagement-account").selectOption({ label: "Compte B — STB" });
  await dialog.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await dialog.waitFor({ state: "detached" });
  expect((await balances()).accounts).toEqual({ "Compte A": 1000, "Compte B": 700 });
  expect(await violations()).toEqual([]);
});

it("deletes a cashed item with a warning and its movement", async () => {
  await page.getByRole("row").filter({ hasText: "EM-1" }).getByRole("button", { name: "Supprimer" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText(/Cet instrument a déjà généré un mouvement de relevé/).waitFor();
  await dialog.getByRole("button", { name: "Supprimer définitivement" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByText("Les engagements bancaires créés apparaîtront ici.").waitFor();
  expect(await rows("SELECT id FROM bank_account_movements")).toEqual([]);
  expect((await balances()).accounts).toEqual({ "Compte A": 1000, "Compte B": 1000 });
  expect(await violations()).toEqual([]);

  await page.click("#revoke");
  expect(await page.getByRole("columnheader", { name: "Actions" }).count()).toBe(0);
  expect(messages().length).toBe(messagesRead);
  expect(errors).toEqual([]);
});
});
