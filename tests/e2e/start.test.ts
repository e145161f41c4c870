// The application from an empty data folder: the start-up lock, the dashboard, and every entry of
// the sidebar, in real Chromium against the real host.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { MENU, FOOTER_ENTRY, type ViewEntry } from "../../ui/app/sidebarMenu";
import { VIEW_TITLES } from "../../ui/app/views";

// Views whose working pages carry their own heading.
const PAGE_HEADINGS: Partial<Record<string, string>> = {
  inventory: "Gestion des articles",
  clients: "Gestion des clients",
  "sales-orders": "Bons de Commande",
  "delivery-notes": "Bons de Livraison",
  reglements: "Gestion des règlements",
  "statistiques-vente": "Statistiques de vente",
  "statistiques-achat": "Statistiques d'achat",
  "tresorerie-banque": "Instruments en banque",
  "tresorerie-mouvements": "Mouvements",
  employees: "Employés",
  "credit-notes": "Facture d'Avoir",
  fournisseurs: "Gestion des fournisseurs",
  "supplier-purchase-orders": "Bon de commande fournisseur",
  "goods-receipts": "Bon de réception",
  "supplier-invoices": "Factures fournisseur",
  invoices: "Factures Clients",
};

let host: TestHost;
let browser: Browser;

beforeAll(async () => {
  [host, browser] = await Promise.all([startHost(), launchBrowser()]);
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

// Every view entry of the menu, in menu order, with the group headers above it.
function entriesWithPath(): { entry: ViewEntry; path: string[] }[] {
  const out: { entry: ViewEntry; path: string[] }[] = [];
  for (const item of MENU) {
    if (item.kind === "view") out.push({ entry: item, path: [] });
    else
      for (const entry of item.entries) {
        if (entry.kind === "view") out.push({ entry, path: [item.label] });
        else for (const inner of entry.entries) out.push({ entry: inner, path: [item.label, entry.label] });
      }
  }
  out.push({ entry: FOOTER_ENTRY, path: [] });
  return out;
}

async function clickEntry(page: Page, entry: ViewEntry, path: string[]) {
  const sidebar = page.locator("aside");
  // Entries with the same label ("Bon de commande", "Vente") live in different groups: pick the one
  // inside the right group's list.
  let scope = sidebar.locator(":scope");
  for (const header of path) {
    const item = scope.locator("li", { has: page.getByRole("button", { name: header, exact: true }) }).first();
    scope = item;
  }
  await scope.getByRole("button", { name: entry.label, exact: true }).last().click();
}

it("starts on an empty data folder, unlocks with the default password and reaches every view", async () => {
  const { page, errors } = await openApp(browser, host.url);
  expect(await page.title()).toBe("Velmora");

  const field = page.locator("#app-password");
  await field.waitFor();
  expect(await page.locator("aside").count()).toBe(0);
  await field.fill("4071");
  await page.getByRole("button", { name: "Accéder" }).click();

  const main = page.locator("main");
  await main.getByRole("heading", { name: "Tableau de bord" }).waitFor();
  expect(await main.getByRole("group", { name: "Solde banque" }).textContent()).toContain("0.000 TND");
  expect(await main.getByText("Aucune facture client créée sur les 12 derniers mois").count()).toBe(1);
  expect(await page.locator("aside [aria-current=page]").textContent()).toBe("Tableau de bord");

  // Utilitaires starts closed.
  await page.getByRole("button", { name: "Utilitaires" }).click();
  const walked = entriesWithPath();
  expect(walked).toHaveLength(29); // every view but the client statement, which has no entry
  for (const { entry, path } of walked) {
    await clickEntry(page, entry, path);
    await main.getByRole("heading", { name: PAGE_HEADINGS[entry.view] ?? VIEW_TITLES[entry.view], exact: true }).waitFor();
    expect(await page.locator("aside [aria-current=page]").textContent()).toBe(entry.label);
  }

  // The access dialog opens from its entry.
  await page.getByRole("button", { name: "Accès", exact: true }).click();
  await page.getByRole("dialog").waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });

  expect(errors).toEqual([]);
});
