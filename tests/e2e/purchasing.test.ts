import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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
}

const answer = (...answers: unknown[]) => writeFileSync(script, JSON.stringify(answers));
const dialogLog = () =>
  existsSync(`${script}.log`)
    ? readFileSync(`${script}.log`, "utf8")
        .trim()
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line) as Record<string, unknown>)
    : [];

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "velmora-purchasing-"));
  script = join(folder, "dialogs.json");
  [host, browser, bundle] = await Promise.all([
    startHost({ env: { VELMORA_DIALOG_SCRIPT: script } }),
    launchBrowser(),
    bundleTestPage("tests/e2e/pages/purchasing.tsx"),
  ]);
  const { initDatabase } = await import("../../ui/data/init");
  const db = await initDatabase();
  await db.execute("INSERT INTO fournisseurs (societe, is_active) VALUES ('Sté Nour', 1)");
  await db.execute("INSERT INTO products (name, buy_price, sell_price, is_service, stock) VALUES ('Vis inox', 2.5, 4, 0, 0)");
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const checks = (page: Page) => ({
  violations: () => page.evaluate(() => (window as unknown as PageChecks).stockViolations()),
  rows: (text: string) => page.evaluate((sql) => (window as unknown as PageChecks).rows(sql), text),
});

/** Fills a new supplier document's editor with `reference` and one line of "Vis inox". */
async function fillDocument(page: Page, dialogName: string, reference: string, quantity: string) {
  const dialog = page.getByRole("dialog", { name: dialogName });
  await dialog.waitFor();
  if (reference) await page.fill("#supplier-doc-reference", reference);
  await page.selectOption("#supplier-doc-supplier", { label: "Sté Nour" });
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  const article = page.getByRole("row", { name: /Vis inox/ });
  await article.hover();
  await article.getByRole("button", { name: "Choisir" }).click();
  await page.fill("#supplier-line-quantity", quantity);
  await dialog.getByRole("button", { name: "Ajouter", exact: true }).click();
  return dialog;
}

it("orders: refused without reference, created, status changed, edited and deleted", async () => {
  const { page } = await openApp(browser, host.url);
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await openTestPage(page, host.url, "/__test/purchasing.html", bundle);
  const { rows } = checks(page);
  await page.getByRole("heading", { name: "Bon de commande fournisseur" }).waitFor();

  await page.getByRole("button", { name: "Nouveau bon de commande" }).click();
  const dialog = await fillDocument(page, "Nouveau bon de commande fournisseur", "", "4");
  await dialog.getByRole("button", { name: "Enregistrer le bon de commande" }).click();
  await expect.poll(() => alerts.at(-1)).toBe("Saisissez la référence du bon de commande fournisseur.");
  expect(await rows("SELECT COUNT(*) AS n FROM supplier_purchase_orders")).toEqual([{ n: 0 }]);
  await page.fill("#supplier-doc-reference", "BCF-001");
  await dialog.getByRole("button", { name: "Enregistrer le bon de commande" }).click();
  await dialog.waitFor({ state: "detached" });
  const row = page.getByRole("row", { name: /BCF-001/ });
  await row.waitFor();
  expect(await row.innerText()).toMatch(/Sté Nour[\s\S]*Brouillon[\s\S]*11\.900 TND/);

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

  answer({ dialog: "confirm", answer: true });
  await edited.getByRole("button", { name: "Supprimer" }).click();
  await page.getByText("Aucun bon de commande trouvé").waitFor();
  expect(dialogLog().at(-1)).toMatchObject({
    dialog: "confirm",
    message: "Êtes-vous sûr de vouloir supprimer ce bon de commande fournisseur ?",
    title: "Confirmation",
  });
  expect(await rows("SELECT SUM(stock) AS s FROM products")).toEqual([{ s: 0 }]);
});

it("receipts: saved into stock, edited, deleted, two turned into the prefilled invoice", async () => {
  const { page } = await openApp(browser, host.url);
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await openTestPage(page, host.url, "/__test/purchasing.html", bundle);
  const { rows, violations } = checks(page);
  await page.click("#show-receipts");
  await page.getByRole("heading", { name: "Bon de réception" }).waitFor();
  const stock = async () => (await rows("SELECT stock FROM products"))[0].stock;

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
  await edit.getByRole("row", { name: /Vis inox/ }).waitFor();
  await page.fill("#supplier-line-quantity", "1");
  await edit.getByRole("button", { name: "Choisir…" }).click();
  const article = page.getByRole("row", { name: /Vis inox/ }).last();
  await article.hover();
  await article.getByRole("button", { name: "Choisir" }).click();
  await page.fill("#supplier-line-quantity", "1");
  await edit.getByRole("button", { name: "Ajouter", exact: true }).click();
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edit.waitFor({ state: "detached" });
  await expect.poll(stock).toBe(11);

  answer({ dialog: "confirm", answer: true });
  await page.getByRole("row", { name: /BR-3/ }).getByRole("button", { name: "Supprimer" }).click();
  await page.getByRole("row", { name: /BR-3/ }).waitFor({ state: "detached" });
  expect(dialogLog().at(-1)).toMatchObject({
    message: "Supprimer ce bon de réception ? Le mouvement de stock (entrée) associé sera également supprimé et le stock corrigé.",
  });
  expect(await stock()).toBe(5);

  await page.getByRole("button", { name: "Transformer en Facture Fournisseur" }).click();
  const transform = page.getByRole("dialog", { name: "Transformer en Facture Fournisseur" });
  await page.selectOption("#transform-supplier", { label: "Sté Nour" });
  await transform.getByLabel("Tout sélectionner").check();
  await transform.getByText("2 bon(s) de réception sélectionné(s)").waitFor();
  await transform.getByRole("button", { name: "Transformer en Facture Fournisseur" }).click();
  const invoice = page.getByRole("dialog", { name: "Nouvelle facture fournisseur" });
  await invoice.waitFor();
  await expect.poll(() => page.inputValue("#supplier-doc-notes")).toBe("Issue des bons de réception : BR-1, BR-2");
  await page.fill("#supplier-doc-reference", "FAC-77");
  const asked = dialogLog().length;
  await invoice.getByRole("button", { name: "Enregistrer la facture" }).click();
  await invoice.waitFor({ state: "detached" });
  await expect.poll(() => page.getByRole("row", { name: /BR-1/ }).innerText()).toMatch(/Transformé\s+FAC-77/);
  expect(await page.getByRole("row", { name: /BR-2/ }).innerText()).toMatch(/Transformé\s+FAC-77/);
  expect(await page.getByRole("row", { name: /BR-1/ }).getByRole("button", { name: "Modifier" }).count()).toBe(0);
  expect(dialogLog().length).toBe(asked);
  expect(await stock()).toBe(5);
  expect(await violations()).toEqual([]);
  expect(alerts).toEqual([]);
});
