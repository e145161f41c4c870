// @vitest-environment jsdom
import { closeMessageBox } from "../../../tests/support/dom";
import { useEffect } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccessProvider, useAccess } from "../../access";
import { addStockMovement } from "../services/stockLedger";
import { resetCatalogueData } from "../services/testing/catalogueFixture";
import {
  addConsumable,
  addProduct,
  injectFailure,
  setSetting,
  startStockHost,
  useWarehouses,
  type StockTestEnv,
} from "../services/testing/stockFixture";
import { assertStockInvariants } from "../services/testing/stockInvariants";
import { ArticlesPage } from "./ArticlesPage";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(async () => {
  await resetCatalogueData(env);
});
afterEach(async () => {
  await assertStockInvariants();
});

function GrantOnMount() {
  const { grantAccess } = useAccess();
  useEffect(() => grantAccess(), [grantAccess]);
  return null;
}

async function renderPage(granted = true) {
  render(
    <AccessProvider>
      {granted ? <GrantOnMount /> : null}
      <ArticlesPage />
    </AccessProvider>,
  );
  await screen.findByText("Gestion des articles");
}

const rowOf = (name: string) => screen.getAllByTestId("article-row").find((row) => row.textContent?.includes(name))!;
const stockCell = (name: string) => rowOf(name).querySelectorAll("td")[6];

describe("ArticlesPage", () => {
  it("marks stocks below 5 and, with a warehouse chosen, lists only the articles stocked there", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    const bolt = await addProduct(env.db, "Boulon");
    const nut = await addProduct(env.db, "Écrou");
    await addProduct(env.db, "Pose", { isService: true });
    await addStockMovement({ product_id: bolt, type: "IN", quantity: 5, source: "manual", warehouse_id: w1 });
    await addStockMovement({ product_id: nut, type: "IN", quantity: 4.5, source: "manual", warehouse_id: w1 });
    await addStockMovement({ product_id: nut, type: "OUT", quantity: 2, source: "bl", warehouse_id: w2 });
    const user = userEvent.setup();
    await renderPage(false);

    expect(stockCell("Boulon").querySelector("[data-low]")).toBeNull();
    expect(stockCell("Écrou").querySelector("[data-low]")?.textContent).toBe("2.5");
    expect(stockCell("Pose").textContent).toBe("—");
    expect(screen.queryByRole("button", { name: "Modifier" })).toBeNull();

    await user.click(within(rowOf("Écrou")).getByRole("button", { name: "Stock par entrepôt" }));
    expect(screen.getByTestId("warehouse-stocks").textContent).toBe("Stock par entrepôt :W1:4.5W2:-2");

    await user.selectOptions(screen.getByLabelText("Entrepôt"), String(w2));
    expect(screen.getByRole("columnheader", { name: "Stock (W2)" })).toBeTruthy();
    expect(screen.getAllByTestId("article-row").map((row) => row.querySelectorAll("td")[1].textContent)).toEqual(["Écrou"]);
    expect(stockCell("Écrou").querySelector("[data-low]")?.textContent).toBe("-2");
  });

  it("creates an article with the form, checking required fields and the kind boxes", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    await addConsumable(env.cdb, "Colle", { barcode: "COL-1" });
    const user = userEvent.setup();
    await renderPage();
    await user.click(screen.getByRole("button", { name: "Ajouter un article" }));
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect((within(dialog).getByLabelText("Code-barres") as HTMLInputElement).readOnly).toBe(false));
    await user.click(within(dialog).getByRole("button", { name: "Ajouter" }));
    expect(within(dialog).getAllByText("Veuillez remplir ce champ.")).toHaveLength(5);

    const service = within(dialog).getByLabelText(/^Service/) as HTMLInputElement;
    const consumable = within(dialog).getByLabelText(/^Article consommable/) as HTMLInputElement;
    await user.type(within(dialog).getByLabelText("Prix d'achat (TND)"), "3");
    await user.click(service);
    expect(consumable.disabled).toBe(true);
    expect(within(dialog).queryByLabelText("Prix d'achat (TND)")).toBeNull();
    await user.click(service);
    expect((within(dialog).getByLabelText("Prix d'achat (TND)") as HTMLInputElement).value).toBe("");

    await user.type(within(dialog).getByLabelText("Code-barres"), " COL-1 ");
    await user.type(within(dialog).getByLabelText("Nom de l'article"), "Marteau");
    await user.type(within(dialog).getByLabelText("Catégorie"), "Outillage");
    await user.type(within(dialog).getByLabelText("Prix d'achat (TND)"), "8");
    await user.type(within(dialog).getByLabelText("Prix de vente (TND)"), "12.5");
    await user.click(within(dialog).getByRole("button", { name: "Ajouter" }));
    expect(await within(dialog).findByText("Le code-barres « COL-1 » existe déjà. Veuillez en saisir un autre.")).toBeTruthy();

    await user.type(within(dialog).getByLabelText("Code-barres"), "{Backspace>7}MAR-1");
    await user.click(within(dialog).getByRole("button", { name: "Ajouter" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(rowOf("Marteau")?.textContent).toContain("MAR-1"));
  });

  it("stores the prices typed to the millime, as every screen shows them", async () => {
    const user = userEvent.setup();
    await renderPage();
    await user.click(screen.getByRole("button", { name: "Ajouter un article" }));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByLabelText("Nom de l'article"), "Clou");
    await user.type(within(dialog).getByLabelText("Catégorie"), "Quincaillerie");
    await user.type(within(dialog).getByLabelText("Prix d'achat (TND)"), "1 000,4444");
    await user.type(within(dialog).getByLabelText("Prix de vente (TND)"), "0,0005");
    await user.click(within(dialog).getByRole("button", { name: "Ajouter" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(await env.db.select("SELECT buy_price, sell_price FROM products WHERE name = 'Clou'", [])).toEqual([
      { buy_price: 1000.444, sell_price: 0.001 },
    ]);
  });

  it("refuses a name made only of invisible or blank characters as an empty one, and writes nothing", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    const user = userEvent.setup();
    await renderPage();
    await user.click(screen.getByRole("button", { name: "Ajouter un article" }));
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect((within(dialog).getByLabelText("Code-barres") as HTMLInputElement).readOnly).toBe(false));
    await user.type(within(dialog).getByLabelText("Code-barres"), "VIS-1");
    await user.type(within(dialog).getByLabelText("Nom de l'article"), "\u200B\u00A0\u2009\uFEFF");
    await user.type(within(dialog).getByLabelText("Catégorie"), "Outillage");
    await user.type(within(dialog).getByLabelText("Prix d'achat (TND)"), "8");
    await user.type(within(dialog).getByLabelText("Prix de vente (TND)"), "12.5");
    await user.click(within(dialog).getByRole("button", { name: "Ajouter" }));
    expect(within(dialog).getAllByText("Veuillez remplir ce champ.")).toHaveLength(1);
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(await env.db.select("SELECT id FROM products", [])).toEqual([]);
  });

  it("shows a code another article holds under the code field when editing, and writes nothing", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    await addProduct(env.db, "Marteau", { barcode: "MAR-1", category: "Outillage" });
    await addConsumable(env.cdb, "Colle", { barcode: "COL-1" });
    const user = userEvent.setup();
    await renderPage();
    await user.click(within(rowOf("Marteau")).getByRole("button", { name: "Modifier" }));
    const dialog = await screen.findByRole("dialog");
    const code = within(dialog).getByLabelText("Code-barres") as HTMLInputElement;
    await waitFor(() => expect(code.readOnly).toBe(false));
    await user.clear(code);
    await user.type(code, "COL-1");
    await user.click(within(dialog).getByRole("button", { name: "Mettre à jour" }));
    expect(await within(dialog).findByText("Le code-barres « COL-1 » existe déjà. Veuillez en saisir un autre.")).toBeTruthy();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(await env.db.select("SELECT barcode FROM products", [])).toEqual([{ barcode: "MAR-1" }]);
  });

  it("refuses to tick consumable on an existing product and keeps the form open", async () => {
    await addProduct(env.db, "Marteau", { barcode: "A-0001", category: "Outillage" });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup();
    await renderPage();
    await user.click(within(rowOf("Marteau")).getByRole("button", { name: "Modifier" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByLabelText(/^Article consommable/));
    await user.click(within(dialog).getByRole("button", { name: "Mettre à jour" }));
    expect(await closeMessageBox()).toMatch(/ne peut pas devenir un article consommable/);
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(await env.cdb.select("SELECT * FROM consumable_articles", [])).toEqual([]);
    expect(logged).toHaveBeenCalledWith("Error saving product:", expect.any(Error));
    logged.mockRestore();
  });

  it("shows a bare engine text of the host after the French fallback", async () => {
    await addProduct(env.db, "Marteau", { barcode: "A-0001", category: "Outillage" });
    await injectFailure(env.db, "products", "UPDATE", "1");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup();
    await renderPage();
    await user.click(within(rowOf("Marteau")).getByRole("button", { name: "Modifier" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("button", { name: "Mettre à jour" }));
    expect(await closeMessageBox()).toMatch(/^Erreur lors de l'enregistrement de l'article \(SQLite error \d+: injected failure\)$/);
    expect(logged).toHaveBeenCalledWith("Error saving product:", expect.stringContaining("injected failure"));
    logged.mockRestore();
  });

  it("deletes an article after confirmation", async () => {
    await addProduct(env.db, "Marteau", { barcode: "MAR-1" });
    const user = userEvent.setup();
    await renderPage();
    await user.click(within(rowOf("Marteau")).getByRole("button", { name: "Supprimer" }));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain("Êtes-vous sûr de vouloir supprimer l'article « Marteau » ?");
    await user.click(within(dialog).getByRole("button", { name: "Confirmer" }));
    await screen.findByText("Aucun article dans l'inventaire");
    expect(await env.db.select("SELECT * FROM products", [])).toEqual([]);
  });
});
