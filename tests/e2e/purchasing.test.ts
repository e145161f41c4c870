import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { bundleTestPage, openTestPage, type TestPageBundle } from "../support/testPage";

let host: TestHost;
let browser: Browser;
let bundle: TestPageBundle;
let folder: string;
let script: string;

interface PageChecks {
  stockViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<Record<string, unknown>[]>;
  run: (text: string, params?: unknown[]) => Promise<unknown>;
}

const answer = (...answers: unknown[]) => writeFileSync(script, JSON.stringify(answers));

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "velmora-purchasing-"));
  script = join(folder, "dialogs.json");
  [host, browser, bundle] = await Promise.all([
    startHost({ env: { VELMORA_DIALOG_SCRIPT: script } }),
    launchBrowser(),
    bundleTestPage("tests/e2e/pages/purchasing.tsx"),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const on = (page: Page) => ({
  violations: () => page.evaluate(() => (window as unknown as PageChecks).stockViolations()),
  rows: (text: string) => page.evaluate((sql) => (window as unknown as PageChecks).rows(sql), text),
  run: (text: string) => page.evaluate((sql) => (window as unknown as PageChecks).run(sql), text),
});

it("keeps suppliers, and enters, stocks, pays and deletes their invoices", async () => {
  const { page, errors } = await openApp(browser, host.url);
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await openTestPage(page, host.url, "/__test/purchasing.html", bundle);
  const { violations, rows, run } = on(page);
  await page.getByRole("heading", { name: "Gestion des fournisseurs" }).waitFor();
  await run("INSERT INTO products (name, buy_price, sell_price, stock) VALUES ('Vis inox', 2, 3, 0)");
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
  await expect.poll(() => alerts.at(-1)).toBe("CIN invalide : 8 chiffres exactement.");
  expect(await rows("SELECT id FROM fournisseurs")).toEqual([]);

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
    const pickerRow = page.getByRole("row", { name: /Vis inox/ });
    await pickerRow.hover();
    await pickerRow.getByRole("button", { name: "Choisir" }).click();
    await page.fill("#supplier-line-quantity", quantity);
    await page.fill("#supplier-line-price", "10");
    await editor.getByRole("button", { name: "Ajouter", exact: true }).click();
    await editor.getByRole("cell", { name: "Vis inox" }).waitFor();
    answer({ dialog: "ask", answer: true });
    await editor.getByRole("button", { name: "Enregistrer la facture" }).click();
    await editor.waitFor({ state: "hidden" });
  };
  await newInvoice("FAC-100", "2");
  const stock = async () => (await rows("SELECT stock FROM products"))[0].stock;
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
  await expect.poll(() => alerts.at(-1)).toBe("Montant supérieur au reste à payer.");
  await dialog.getByRole("button", { name: "Annuler" }).click();
  answer({ dialog: "confirm", answer: true });
  await second.getByRole("button", { name: "Supprimer cette facture fournisseur" }).click();
  await second.waitFor({ state: "detached" });
  expect(await stock()).toBe(2);

  // The invoiced supplier is deactivated, not deleted: gone from the list, still named on its invoice.
  await page.click("#show-suppliers");
  await page.getByRole("row", { name: /Sté Nour SARL/ }).getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("dialog", { name: "Confirmer la suppression" }).getByRole("button", { name: "Confirmer" }).click();
  await page.getByText("Aucun fournisseur enregistré").waitFor();
  expect(await rows("SELECT is_active FROM fournisseurs")).toEqual([{ is_active: 0 }]);
  await page.click("#show-invoices");
  await page.getByRole("row", { name: /FAC-100/ }).getByText("Sté Nour SARL").waitFor();

  expect(await violations()).toEqual([]);
  // The refused payment is logged by the dialog; nothing else went wrong.
  expect(errors.filter((error) => !error.includes("Montant supérieur au reste à payer."))).toEqual([]);
});
