// @vitest-environment jsdom
// Every list, card and statement whose read fails says why where its data would be, with a
// "Réessayer" that reads again, and never reads as empty. The read is made to fail by taking its
// table away, which the host refuses with the engine's text; "Réessayer" once it is back shows the
// page as it is.
import "../../tests/support/dom";
import type { ReactNode } from "react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../tests/support/host";
import { AccessProvider } from "../access";
import type { Database } from "../data/database";
import { initDatabase } from "../data/init";
import { ArticlePickerDialog } from "../articles/screens/picker/ArticlePickerDialog";
import { OrderedStockDialog } from "../articles/screens/stock/OrderedStockDialog";
import { StockMovementHistoryDialog } from "../articles/screens/stock/StockMovementHistoryDialog";
import { ClientPickerDialog } from "../clients/screens/ClientPickerDialog";
import { renderViewPage } from "./viewPages";
import type { ViewId } from "./views";

let host: TestHost;
let db: Database;
beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
});
afterAll(() => host.stop());
afterEach(() => vi.restoreAllMocks());

const navigation = { selectedClient: { id: 1 }, onViewFiche: () => {}, onBack: () => {} };

// Renders `screen` with `table` away: it shows `reads` failures with the engine's text and never
// `empty`; with the table back, "Réessayer" on each shows the screen as it is.
async function failsThenReads(shown: ReactNode, table: string, empty: RegExp, reads = 1) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  await db.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  let renamed = true;
  try {
    render(shown);
    await waitFor(() => expect(screen.getAllByRole("alert")).toHaveLength(reads), { timeout: 20000 });
    const failures = screen.getAllByRole("alert");
    for (const failure of failures) {
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table:");
    }
    expect(screen.queryAllByText(empty)).toEqual([]);

    await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
    renamed = false;
    const user = userEvent.setup();
    for (const failure of failures) await user.click(within(failure).getByRole("button", { name: "Réessayer" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect((await screen.findAllByText(empty)).length).toBeGreaterThan(0);
  } finally {
    if (renamed) await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  }
}

describe("a list whose read fails", () => {
  // The view, the table its read needs, its empty text; and how many of its reads need that table.
  it.each<[ViewId, string, RegExp, number?]>([
    ["invoices", "invoices", /^Aucune facture trouvée$|facture\(s\) trouvée/],
    ["sales-orders", "sales_orders", /^Aucune commande trouvée$|commande\(s\) trouvée/],
    ["credit-notes", "credit_notes", /^Aucun avoir trouvé$|avoir\(s\) trouvé/],
    ["supplier-invoices", "supplier_invoices", /^Aucune facture trouvée$/],
    ["supplier-purchase-orders", "supplier_purchase_orders", /^Aucun bon de commande trouvé$/],
    ["goods-receipts", "goods_receipts", /^Aucun bon de réception trouvé$/],
    ["quotations", "quotations", /^Aucun devis trouvé$|devis trouvé\(s\)/],
    ["delivery-notes", "delivery_notes", /^Aucun bon de livraison trouvé$|bon\(s\) de livraison trouvé/],
    ["inventory", "products", /^Aucun article dans l'inventaire$/],
    ["clients", "clients", /^Aucun client enregistré$/],
    ["fournisseurs", "fournisseurs", /^Aucun fournisseur enregistré$/],
    ["employees", "employees", /^Aucun employé trouvé$/],
    ["presence", "employees", /^Aucun employé actif$/, 2],
    ["depenses", "depenses", /^Aucune dépense$|dépense\(s\)$/],
    ["recettes", "recettes", /^Aucune recette trouvée\.$|recette\(s\)$/],
    ["reglements", "reglements", /^Aucun règlement enregistré$|règlement\(s\)/],
    ["tresorerie-mouvements", "treasury_transfers", /^Aucun mouvement$/],
    ["tresorerie-portefeuille", "portefeuille_items", /^Aucun instrument$/],
    ["tresorerie-releve-caisse", "caisse_movements", /^Aucun mouvement sur cette période\.$/],
    ["tresorerie-releves-ccbs", "bank_account_movements", /^Aucun mouvement sur cette période\.$/],
    ["fiche-client", "invoices", /^Aucune transaction$/, 2],
    ["ancienne-situation", "portefeuille_items", /^Aucune opération trouvée$/],
    ["statistiques-vente", "invoices", /^Aucune donnée à afficher\.$/],
    ["parametres", "bank_accounts", /^Aucun compte enregistré$/],
    ["parametres", "caisse_movements", /^Solde caisse actuel: 0\.000 TND$/],
  ])("%s shows the reason and reads again", async (view, table, empty, reads = 1) => {
    await failsThenReads(<AccessProvider>{renderViewPage(view, navigation)}</AccessProvider>, table, empty, reads);
  });
});

describe("a dialog's list whose read fails", () => {
  const nothing = () => {};
  it.each<[string, ReactNode, string, RegExp]>([
    ["the article picker", <ArticlePickerDialog key="a" isOpen onClose={nothing} onSelect={nothing} />, "products", /^Aucun article enregistré$/],
    ["the client picker", <ClientPickerDialog key="c" isOpen onClose={nothing} onSelect={nothing} />, "clients", /^Aucun client enregistré$/],
    ["the stock movements", <StockMovementHistoryDialog key="m" open onOpenChange={nothing} />, "stock_movement_groups", /^Aucun mouvement trouvé$/],
    ["the ordered stock", <OrderedStockDialog key="o" open onOpenChange={nothing} />, "sales_orders", /^Aucune ligne de commande ouverte$/],
  ])("%s shows the reason and reads again", async (_name, dialog, table, empty) => {
    await failsThenReads(<AccessProvider>{dialog}</AccessProvider>, table, empty);
  });
});
