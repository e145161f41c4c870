import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { toLocalIsoDate } from "../../ui/data/dates";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";
import type { RelevesHooks } from "./pages/releves";

let journey: Journey;
let accountA: number;
let accountB: number;
let accountC: number;

const dialogCount = () => journey.dialogs().length;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/releves.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { createRecette } = await import("../../ui/treasury/receipts/recettes");
  const { createTreasuryTransfer } = await import("../../ui/treasury/transfers/treasuryTransfers");
  const db = await initDatabase();
  const { upsertCompanySetting } = await import("../../ui/data/companySettings");
  await upsertCompanySetting("caisse_starting_balance", "100");
  const account = async (name: string, bank: string, start: number) =>
    (
      await db.execute(
        `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
         VALUES (?, ?, '0001', 'Velmora', 'associe', ?)`,
        [name, bank, start],
      )
    ).lastInsertId;
  accountA = await account("Compte A", "BIAT", 1000);
  accountB = await account("Compte B", "STB", 50);
  accountC = await account("Compte C", "ATB", 0);
  const today = toLocalIsoDate();
  await createRecette({ date: today, libelle: "Vente", partie_versante: "Ali", montant: 20, payment_method: "cash" });
  await createTreasuryTransfer({ type: "caisse_to_bank", date: today, amount: 30, toBankId: accountA });
});

afterAll(() => journey?.stop());

async function openStatement(path: string) {
  const opened = await openJourneyPage(journey, path);
  const { treasuryViolations: violations, rows } = pageChecks(opened.page);
  return { ...opened, violations, rows, summary: opened.page.getByTestId("statement-summary") };
}

async function fillLine(page: Page, fields: { partie?: string; libelle?: string; amount?: string; direction?: "credit" | "debit" }) {
  if (fields.partie !== undefined) await page.fill("#releve-line-partie", fields.partie);
  if (fields.libelle !== undefined) await page.fill("#releve-line-libelle", fields.libelle);
  if (fields.amount !== undefined) await page.fill("#releve-line-amount", fields.amount);
  if (fields.direction) await page.selectOption("#releve-line-direction", fields.direction);
}

it("cash statement: manual lines added, changed and deleted with the summary following; export failures shown", async () => {
  const { page, errors, messages, violations, rows, summary } = await openStatement("/__test/releve-caisse.html");
  const { answer, lastDialog, folder } = journey;
  await page.getByRole("heading", { name: "Relevé de caisse" }).waitFor();
  await page.getByRole("row", { name: /Ali\s+Vente/ }).waitFor();
  expect(await page.getByRole("row", { name: /Banque BIAT — Compte A\s+Versement à la banque\s+30\.000 TND\s+—/ }).count()).toBe(1);
  await expect.poll(() => summary.innerText()).toMatch(/Solde antérieur\s+100\.000 TND\s+Solde au \d\d\/\d\d\/\d{4}\s+90\.000 TND/);

  // Without access: no new line, no Actions column.
  expect(await page.getByRole("button", { name: "Ajouter une ligne" }).count()).toBe(0);
  expect(await page.getByRole("columnheader", { name: "Actions" }).count()).toBe(0);

  await page.click("#grant");
  await page.getByRole("button", { name: "Ajouter une ligne" }).click();
  const dialog = page.getByRole("dialog", { name: "Ajouter une ligne au relevé" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => dialog.getByRole("alert").innerText()).toBe("Le montant doit être positif.");
  await fillLine(page, { partie: "  ", libelle: "Appoint", amount: "12.5" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => dialog.getByRole("alert").innerText()).toBe("La partie prenante est obligatoire.");
  await fillLine(page, { partie: "Gérant" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  const manualRow = page.getByRole("row", { name: /Gérant\s+Appoint/ });
  await manualRow.waitFor();
  await expect.poll(() => summary.innerText()).toMatch(/102\.500 TND\s+Total débit\s+30\.000 TND\s+Total crédit\s+32\.500 TND/);
  expect(await page.getByRole("columnheader", { name: "Actions" }).count()).toBe(1);
  expect(await page.getByRole("row", { name: /Ali\s+Vente/ }).getByRole("button").count()).toBe(0);

  await manualRow.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier la ligne" });
  await expect.poll(() => page.inputValue("#releve-line-partie")).toBe("Gérant");
  expect(await page.inputValue("#releve-line-amount")).toBe("12.5");
  await fillLine(page, { amount: "2", direction: "debit" });
  await edit.getByRole("button", { name: "Enregistrer" }).click();
  await edit.waitFor({ state: "detached" });
  await expect.poll(() => summary.innerText()).toMatch(/88\.000 TND\s+Total débit\s+32\.000 TND/);
  expect(await rows("SELECT amount, movement_type FROM caisse_movements WHERE source = 'manual_releve'")).toEqual([
    { amount: 2, movement_type: "debit" },
  ]);
  expect(await violations()).toEqual([]);

  await manualRow.getByRole("button", { name: "Supprimer" }).click();
  const confirm = page.getByRole("dialog", { name: "Supprimer cette ligne ?" });
  await confirm.getByRole("button", { name: "Supprimer" }).click();
  await confirm.waitFor({ state: "detached" });
  await manualRow.waitFor({ state: "detached" });
  await expect.poll(() => summary.innerText()).toMatch(/90\.000 TND\s+Total débit/);
  expect(await rows("SELECT id FROM manual_releve_entries")).toEqual([]);
  expect(await violations()).toEqual([]);

  // Export: a write the host refuses shows the host's text; a cancelled save keeps the dialog open.
  await page.getByRole("button", { name: "Exporter vers Excel" }).click();
  const exporting = page.getByRole("dialog", { name: "Exporter vers Excel" });
  answer({ dialog: "save", answer: join(folder, "missing", "relevé.xlsx") });
  await exporting.getByRole("button", { name: "Exporter" }).click();
  await expect.poll(() => messages().length, { timeout: 15_000 }).toBe(1);
  expect(messages()[0]).toMatch(/^Erreur lors de l'export : \S/);
  expect(messages()[0]).not.toContain("undefined");
  const dialogsBefore = dialogCount();
  answer({ dialog: "save", answer: null });
  await exporting.getByRole("button", { name: "Exporter" }).click();
  await expect.poll(dialogCount, { timeout: 15_000 }).toBe(dialogsBefore + 1);
  await exporting.getByRole("button", { name: "Exporter" }).waitFor();
  expect(messages().length).toBe(1);
  const chosen = join(folder, "caisse.xlsx");
  answer({ dialog: "save", answer: chosen });
  await exporting.getByRole("button", { name: "Exporter" }).click();
  await exporting.waitFor({ state: "detached" });
  expect(existsSync(chosen)).toBe(true);
  expect(lastDialog()?.defaultPath).toMatch(/^relevé de caisse \d{4}-\d\d-01_\d{4}-\d\d-\d\d\.xlsx$/);

  // A start day after the end day is refused before anything is built.
  await page.getByRole("button", { name: "Exporter vers Excel" }).click();
  await page.click("#export-date-from");
  await page.getByRole("button", { name: "Mois suivant" }).click();
  await page.locator("[role=gridcell] button", { hasText: /^15$/ }).click();
  await exporting.getByRole("button", { name: "Exporter" }).click();
  await expect.poll(() => messages().at(-1)).toBe("La date de début doit être antérieure ou égale à la date de fin.");
  expect(errors.filter((text) => !text.includes("Statement export failed"))).toEqual([]);
});

it("account statement: nothing without an account, then the chosen account's lines and new lines on it", async () => {
  const { page, errors, messages, rows, summary } = await openStatement("/__test/releve-ccb.html");
  await page.getByText("Choisissez un compte bancaire pour afficher le relevé.").waitFor();
  expect(await summary.count()).toBe(0);
  expect(await page.getByText("Chargement…").count()).toBe(0);

  await page.click("#grant");
  await page.getByRole("button", { name: "Ajouter une ligne" }).click();
  const dialog = page.getByRole("dialog", { name: "Ajouter une ligne au relevé" });
  expect(await page.locator("#releve-line-account").count()).toBe(0);
  await fillLine(page, { partie: "Banque", libelle: "Frais", amount: "5", direction: "debit" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => dialog.getByRole("alert").innerText()).toBe("Sélectionnez un compte bancaire.");
  await dialog.getByRole("button", { name: "Annuler" }).click();
  expect(await rows("SELECT id FROM manual_releve_entries")).toEqual([]);

  await page.getByRole("button", { name: "Exporter vers Excel" }).click();
  await page.getByRole("dialog", { name: "Exporter vers Excel" }).getByRole("button", { name: "Exporter" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Veuillez sélectionner un compte bancaire (CCB) avant l'export.");
  await page.getByRole("dialog", { name: "Exporter vers Excel" }).getByRole("button", { name: "Annuler" }).click();

  await page.selectOption("#releve-ccb-account", { label: "BIAT — Compte A" });
  await page.getByRole("row", { name: /Caisse\s+Versement à la banque\s+—\s+30\.000 TND/ }).waitFor();
  await expect.poll(() => summary.innerText()).toMatch(/Solde antérieur\s+1000\.000 TND\s+Solde au \S+\s+1030\.000 TND/);
  expect(await page.getByText("Choisissez un compte bancaire pour afficher le relevé.").count()).toBe(0);

  await page.getByRole("button", { name: "Ajouter une ligne" }).click();
  await fillLine(page, { partie: "Banque", libelle: "Frais", amount: "5", direction: "debit" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("row", { name: /Banque\s+Frais\s+5\.000 TND/ }).waitFor();
  await expect.poll(() => summary.innerText()).toMatch(/1025\.000 TND/);
  expect(await rows("SELECT bank_account_id, reference FROM bank_account_movements WHERE source = 'manual_releve'")).toEqual([
    { bank_account_id: accountA, reference: "Frais" },
  ]);
  expect(errors).toEqual([]);
});

it("all-accounts statement: a new line needs an account in the dialog, a change keeps it; no actions without access", async () => {
  const { page, errors, rows, violations } = await openStatement("/__test/releves-ccbs.html");
  await page.getByRole("heading", { name: "Relevé des CCB" }).waitFor();
  await page.getByRole("row", { name: /Banque BIAT — Compte A\s+Banque\s+Frais/ }).waitFor();
  expect(await page.getByRole("columnheader", { name: "Compte bancaire" }).count()).toBe(1);

  await page.click("#grant");
  await page.getByRole("button", { name: "Ajouter une ligne" }).click();
  const dialog = page.getByRole("dialog", { name: "Ajouter une ligne au relevé" });
  await fillLine(page, { partie: "Associé", libelle: "Apport", amount: "70" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => dialog.getByRole("alert").innerText()).toBe("Sélectionnez un compte bancaire.");
  await page.selectOption("#releve-line-account", { label: "STB — Compte B" });
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  const line = page.getByRole("row", { name: /Banque STB — Compte B\s+Associé\s+Apport\s+—\s+70\.000 TND/ });
  await line.waitFor();

  await line.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier la ligne" });
  await expect.poll(() => page.inputValue("#releve-line-account")).toBe(String(accountB));
  await page.selectOption("#releve-line-account", String(accountA));
  await fillLine(page, { amount: "75" });
  await edit.getByRole("button", { name: "Enregistrer" }).click();
  await edit.waitFor({ state: "detached" });
  await page.getByRole("row", { name: /Banque STB — Compte B\s+Associé\s+Apport\s+—\s+75\.000 TND/ }).waitFor();
  expect(await rows("SELECT bank_account_id, amount FROM bank_account_movements WHERE reference = 'Apport'")).toEqual([
    { bank_account_id: accountB, amount: 75 },
  ]);
  expect(await violations()).toEqual([]);

  await page.click("#revoke");
  await page.getByRole("button", { name: "Ajouter une ligne" }).waitFor({ state: "detached" });
  expect(await page.getByRole("columnheader", { name: "Actions" }).count()).toBe(0);
  expect(await page.getByRole("row", { name: /Apport/ }).getByRole("button").count()).toBe(0);
  expect(errors).toEqual([]);
});

const MANY_LINES = 120;

it("an account statement of many lines renders those in view, its summary covers them all, and scrolling reaches the last", async () => {
  const { page, errors, summary } = await openStatement("/__test/releve-ccb.html");
  // Lines 1 to 120 of today on account C: the odd ones credits (3600 in all), the even ones debits (3660).
  const lines = Array.from({ length: MANY_LINES }, (_, index) => ({
    scope: "bank" as const,
    bankAccountId: accountC,
    date: toLocalIsoDate(),
    partie: "Client",
    libelle: `Ligne ${index + 1}`,
    movementType: index % 2 === 0 ? ("credit" as const) : ("debit" as const),
    amount: index + 1,
  }));
  await page.evaluate((given) => (window as unknown as RelevesHooks).addManualLines(given), lines);
  await page.selectOption("#releve-ccb-account", { label: "ATB — Compte C" });
  const line = (n: number) => page.getByRole("row", { name: new RegExp(`Client\\s+Ligne ${n}\\s`) });
  await line(1).waitFor();
  await expect.poll(() => summary.innerText()).toMatch(/Solde antérieur\s+0\.000 TND\s+Solde au \S+\s+-60\.000 TND\s+Total débit\s+3660\.000 TND\s+Total crédit\s+3600\.000 TND/);
  const rendered = await page.getByRole("row", { name: /Client\s+Ligne \d+\s/ }).count();
  expect(rendered).toBeGreaterThan(0);
  expect(rendered).toBeLessThan(MANY_LINES / 2);

  // The wheel, as a user scrolls, until the last line shows; the first has left the document.
  const box = await line(1).boundingBox();
  await page.mouse.move(box!.x + box!.width / 2, box!.y + box!.height / 2);
  await expect
    .poll(async () => {
      await page.mouse.wheel(0, 5000);
      return line(MANY_LINES).count();
    })
    .toBe(1);
  expect(await line(MANY_LINES).innerText()).toMatch(/120\.000 TND\s+—/);
  expect(await line(1).count()).toBe(0);
  expect(errors).toEqual([]);
});
