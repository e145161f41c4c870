// @vitest-environment jsdom
// Every list, card and statement whose read fails says why where its data would be, with a
// "Réessayer" that reads again, and never reads as empty. The read is made to fail by taking its
// table away, which the host refuses with the engine's text; "Réessayer" once it is back shows the
// page as it is.
import "../../tests/support/dom";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../tests/support/host";
import { AccessProvider } from "../access";
import type { Database } from "../data/database";
import { initDatabase } from "../data/init";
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

describe("a list whose read fails", () => {
  it.each<[ViewId, string, RegExp]>([
    ["invoices", "invoices", /^Aucune facture trouvée$|facture\(s\) trouvée/],
    ["sales-orders", "sales_orders", /^Aucune commande trouvée$|commande\(s\) trouvée/],
    ["credit-notes", "credit_notes", /^Aucun avoir trouvé$|avoir\(s\) trouvé/],
    ["supplier-invoices", "supplier_invoices", /^Aucune facture trouvée$/],
    ["supplier-purchase-orders", "supplier_purchase_orders", /^Aucun bon de commande trouvé$/],
    ["goods-receipts", "goods_receipts", /^Aucun bon de réception trouvé$/],
  ])("%s shows the reason and reads again", async (view, table, empty) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await db.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
    let renamed = true;
    try {
      render(<AccessProvider>{renderViewPage(view, navigation)}</AccessProvider>);
      const failure = await screen.findByRole("alert", {}, { timeout: 20000 });
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table:");
      expect(screen.queryAllByText(empty)).toEqual([]);

      await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
      renamed = false;
      await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
      expect((await screen.findAllByText(empty)).length).toBeGreaterThan(0);
      expect(screen.queryByRole("alert")).toBeNull();
    } finally {
      if (renamed) await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
    }
  });
});
