import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let accountId: number;

// The page's own hooks.
interface TreasuryHooks {
  balances: (bankAccountId: number) => Promise<{ caisse: number; bank: number }>;
  writeOff: (instrumentId: number, bankAccountId: number) => Promise<void>;
}

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/treasury.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  accountId = (
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES ('Compte principal', 'BIAT', '0811', 'Velmora', 'manager', 1200)`,
    )
  ).lastInsertId;
});

afterAll(() => journey?.stop());

let page: Page;
let errors: string[];
let messages: () => string[];

// Each journey starts from an empty treasury: cash 300.000, the account 1200.000.
async function open(path: string): Promise<void> {
  ({ page, errors, messages } = await openJourneyPage(journey, path));
  await page.locator("#grant").waitFor();
  const { execute } = pageChecks(page);
  for (const table of ["caisse_movements", "bank_account_movements", "portefeuille_items", "recettes", "treasury_transfers"]) {
    await execute(`DELETE FROM ${table}`);
  }
  await execute(
    "INSERT INTO company_settings (key, value) VALUES ('caisse_starting_balance', '300') ON CONFLICT(key) DO UPDATE SET value = excluded.value",
  );
  await page.reload();
}

const checks = () => {
  const { treasuryViolations: violations, rows } = pageChecks(page);
  return {
    violations,
    rows,
    balances: () => page.evaluate((id) => (window as unknown as TreasuryHooks).balances(id), accountId),
  };
};

it("records receipts, finds them by label, changes and deletes them, and freezes a written-off cheque", async () => {
  await open("/__test/recettes.html");
  const { violations, rows, balances } = checks();
  await page.getByRole("heading", { name: "Recettes" }).waitFor();
  await page.getByText("Aucune recette trouvée.").waitFor();

  // A cash receipt and a cheque receipt, recorded without access.
  const dialog = page.getByRole("dialog");
  await page.getByRole("button", { name: "Ajouter une recette" }).click();
  await page.fill("#recette-libelle", "Subvention");
  await page.fill("#recette-partie", "Ministère");
  await page.fill("#recette-montant", "150");
  await dialog.getByRole("button", { name: "Enregistrer la recette" }).click();
  await dialog.waitFor({ state: "detached" });
  const cashRow = page.getByRole("row", { name: /Subvention/ });
  await cashRow.getByRole("cell", { name: "Caisse" }).waitFor();

  await page.getByRole("button", { name: "Ajouter une recette" }).click();
  await page.fill("#recette-libelle", "Vente de matériel");
  await page.fill("#recette-montant", "500");
  await dialog.getByRole("button", { name: "Chèque" }).click();
  await page.fill("#incoming-reference", "CH-7");
  await page.locator("#incoming-due-date").click();
  await page.getByRole("button", { name: "Aujourd'hui" }).last().click();
  await page.fill("#incoming-bank", "STB");
  await dialog.getByRole("button", { name: "Enregistrer la recette" }).click();
  await dialog.waitFor({ state: "detached" });
  const chequeRow = page.getByRole("row", { name: /Vente de matériel/ });
  await chequeRow.getByText("Réf: CH-7").waitFor();
  expect(await chequeRow.getByRole("cell", { name: "Banque", exact: true }).count()).toBe(1);
  expect(await page.getByTestId("recettes-footer").innerText()).toMatch(/2 recette\(s\)\s+Total recettes : 650\.000 TND/);
  expect(await balances()).toEqual({ caisse: 450, bank: 1200 });
  expect(await violations()).toEqual([]);

  // An amount of 0 is refused on the spot and writes nothing.
  await page.getByRole("button", { name: "Ajouter une recette" }).click();
  await page.fill("#recette-libelle", "Rien");
  await page.fill("#recette-montant", "0");
  await dialog.getByRole("button", { name: "Enregistrer la recette" }).click();
  await dialog.getByText("Le montant doit être un nombre strictement supérieur à 0.").waitFor();
  await dialog.getByRole("button", { name: "Annuler" }).click();
  expect(await rows("SELECT COUNT(*) AS n FROM recettes")).toEqual([{ n: 2 }]);

  // The search finds "Subvention" from "sub"; "Réinitialiser" brings every receipt back.
  await page.fill("#recettes-search", "sub");
  await chequeRow.waitFor({ state: "detached" });
  await page.getByText("1 recette(s)").waitFor();
  await page.getByRole("button", { name: "Réinitialiser" }).click();
  await page.getByText("2 recette(s)").waitFor();

  // Without access: no actions, only a dash.
  expect(await page.getByRole("button", { name: "Modifier la recette" }).count()).toBe(0);

  // With access: the change dialog has its own zero-amount text; a change moves the cash balance.
  await page.click("#grant");
  await cashRow.getByRole("button", { name: "Modifier la recette" }).click();
  await page.fill("#recette-edit-montant", "0");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.getByText("Le montant doit être strictement supérieur à 0.").waitFor();
  await page.fill("#recette-edit-montant", "120");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  await cashRow.getByText("+120.000 TND").waitFor();
  expect(await balances()).toEqual({ caisse: 420, bank: 1200 });
  expect(await violations()).toEqual([]);

  // The cheque comes back unpaid and is written off: its pencil and bin are disabled with the reasons.
  const [cheque] = await rows("SELECT id FROM portefeuille_items");
  await page.evaluate(([id, account]) => (window as unknown as TreasuryHooks).writeOff(id, account), [Number(cheque.id), accountId]);
  await page.reload();
  await page.click("#grant");
  await chequeRow.waitFor();
  const titles = (row: typeof chequeRow) =>
    Promise.all(["Modifier la recette", "Supprimer la recette"].map((name) => row.getByRole("button", { name }).getAttribute("title")));
  expect(await chequeRow.getByRole("button", { name: "Modifier la recette" }).isDisabled()).toBe(true);
  expect(await chequeRow.getByRole("button", { name: "Supprimer la recette" }).isDisabled()).toBe(true);
  expect(await titles(chequeRow)).toEqual([
    "Instrument résolu (apuré / perte) : modification bloquée pour préserver la cohérence.",
    "Instrument résolu (apuré / perte) : suppression bloquée pour préserver la cohérence.",
  ]);
  expect(await titles(cashRow)).toEqual(["Modifier la recette", "Supprimer la recette"]);
  // The disabled pencil itself takes the pointer, so its title shows on hover.
  await chequeRow.getByRole("button", { name: "Modifier la recette" }).hover();

  // Deleting the cash receipt gives the cash box its money back.
  await cashRow.getByRole("button", { name: "Supprimer la recette" }).click();
  await dialog.getByText("120.000 TND").waitFor();
  await dialog.getByRole("button", { name: "Confirmer la suppression" }).click();
  await cashRow.waitFor({ state: "detached" });
  expect(await balances()).toEqual({ caisse: 300, bank: 1200 });
  expect(await violations()).toEqual([]);
  expect(errors).toEqual([]);
});

it("previews and records a transfer, refuses the same account twice, and changes and deletes it with access", async () => {
  await open("/__test/mouvements.html");
  const { violations, balances } = checks();
  await page.getByRole("heading", { name: "Mouvements" }).waitFor();
  await page.getByText("Aucun mouvement").waitFor();
  expect(await page.getByRole("columnheader").allInnerTexts()).toEqual(["Date", "Type", "Montant", "Source", "Destination", "Référence"]);

  // 500.000 from the cash box (300.000) to the account (1200.000).
  await page.fill("#transfer-amount", "500");
  await page.getByText("Sélectionnez la source et la destination pour afficher les soldes avant et après ce mouvement.").waitFor();
  await page.selectOption("#transfer-toBankId", { label: "Compte principal — BIAT" });
  const panel = page.getByTestId("transfer-balances");
  await panel.waitFor();
  expect(await panel.innerText()).toMatch(
    /Solde avant mouvements\s+Source \(Caisse\) : 300\.000 TND\s+Destination \(Compte principal \(BIAT\)\) : 1200\.000 TND\s+Solde après mouvements\s+Source \(Caisse\) : -200\.000 TND\s+Destination \(Compte principal \(BIAT\)\) : 1700\.000 TND/,
  );
  await page.fill("#transfer-reference", "VERS-1");
  await page.getByRole("button", { name: "Enregistrer le mouvement" }).click();
  const row = page.getByRole("row", { name: /Caisse → Banque/ });
  await row.waitFor();
  expect(await row.getByRole("cell").allInnerTexts()).toEqual([
    expect.any(String),
    "Caisse → Banque",
    "500.000 TND",
    "Caisse",
    "Compte principal (BIAT)",
    "VERS-1",
  ]);
  expect(await page.inputValue("#transfer-amount")).toBe("");
  expect(await panel.count()).toBe(0);
  expect(await balances()).toEqual({ caisse: -200, bank: 1700 });
  expect(await violations()).toEqual([]);

  // The balances before now include the transfer just recorded.
  await page.fill("#transfer-amount", "10");
  await panel.getByText("Source (Caisse) : -200.000 TND").first().waitFor();

  // The same account on both sides: shown as two, refused on saving.
  await page.selectOption("#transfer-type", { label: "Banque → Banque" });
  await page.selectOption("#transfer-fromBankId", { label: "Compte principal — BIAT" });
  await panel.getByText("Destination (Compte principal (BIAT)) : 1710.000 TND").waitFor();
  await page.getByRole("button", { name: "Enregistrer le mouvement" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Les comptes source et destination doivent être différents.");
  expect(await violations()).toEqual([]);

  // With access: change the amount, then delete.
  await page.click("#grant");
  await row.getByRole("button", { name: "Modifier le mouvement" }).click();
  const dialog = page.getByRole("dialog");
  await page.fill("#transfer-edit-amount", "400");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  await row.getByRole("cell", { name: "400.000 TND" }).waitFor();
  expect(await balances()).toEqual({ caisse: -100, bank: 1600 });
  expect(await violations()).toEqual([]);

  await row.getByRole("button", { name: "Supprimer le mouvement" }).click();
  await dialog.getByText("Caisse → Banque").waitFor();
  await dialog.getByRole("button", { name: "Supprimer" }).click();
  await page.getByText("Aucun mouvement").waitFor();
  expect(await balances()).toEqual({ caisse: 300, bank: 1200 });
  expect(await violations()).toEqual([]);
  // The refused save is logged with its reason; nothing else went wrong.
  expect(errors).toEqual([expect.stringContaining("Error creating treasury transfer")]);
});
