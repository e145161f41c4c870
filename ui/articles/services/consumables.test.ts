import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { addConsumableMovement } from "./consumableLedger";
import {
  countConsumableArticles,
  createConsumableArticle,
  deleteConsumableArticle,
  getArticleBarcode,
  getArticleName,
  isConsumableArticle,
  listConsumablesAsArticles,
  listLowStockConsumables,
  updateConsumableArticle,
} from "./consumables";
import { createStockMovementGroup } from "./stockGroups";
import { addConsumable, addProduct, resetStockData, startStockHost, type StockTestEnv } from "./testing/stockFixture";
import { assertStockInvariants } from "./testing/stockInvariants";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetStockData(env));
afterEach(() => assertStockInvariants());

describe("lookups by bare id", () => {
  it("read an id as the consumable first, then the product, then neither", async () => {
    await addProduct(env.db, "Produit 3", { id: 3, barcode: "P-3" });
    await addConsumable(env.cdb, "Consommable 3", { id: 3, barcode: "C-3" });
    await addProduct(env.db, "Produit 4", { id: 4, barcode: "P-4" });
    await addConsumable(env.cdb, "Blanc 4", { id: 4, barcode: "   " });
    await addProduct(env.db, "Ancien", { id: 6, barcode: "ANC-1#SUPPR-6" });
    await env.db.execute("UPDATE products SET is_active = 0, barcode_original = 'ANC-1' WHERE id = 6", []);

    const answers = async (id: number) => [await getArticleName(id), await getArticleBarcode(id), await isConsumableArticle(id)];
    expect(await answers(3)).toEqual(["Consommable 3", "C-3", true]);
    expect(await answers(4)).toEqual(["Blanc 4", "4", true]);
    expect(await answers(6)).toEqual(["Ancien", "ANC-1", false]);
    expect(await answers(99)).toEqual(["Article #99", "99", false]);
  });
});

describe("catalogue", () => {
  it("gives a new consumable an id above both tables' largest id", async () => {
    await addProduct(env.db, "Produit", { id: 40 });
    await addConsumable(env.cdb, "Ancien", { id: 12 });
    const id = await createConsumableArticle({ barcode: "C-1", name: "Gants", category: null, unite: "  paire ", buy_price: 2.5 });
    expect(id).toBe(41);
    await env.cdb.execute("DELETE FROM consumable_articles WHERE id = 41", []);
    expect(await createConsumableArticle({ barcode: "C-2", name: "Gants", category: null, buy_price: 2.5 })).toBe(42);
    await updateConsumableArticle(42, { barcode: "C-2", name: "Gants nitrile", category: "EPI", unite: " ", buy_price: 3 });
    expect(await listConsumablesAsArticles()).toEqual([
      expect.objectContaining({ id: 12, is_consumable: 1, is_service: 0, sell_price: null }),
      expect.objectContaining({ id: 42, name: "Gants nitrile", category: "EPI", unite: null, buy_price: 3, stock: 0 }),
    ]);
  });

  it("counts, lists low stock below 5 and deletes an article with all its movements, grouped ones too", async () => {
    const low = await addConsumable(env.cdb, "Bas");
    const five = await addConsumable(env.cdb, "Cinq");
    const negative = await addConsumable(env.cdb, "Négatif");
    await addConsumableMovement({ product_id: five, type: "IN", quantity: 5, source: "manual" });
    await addConsumableMovement({ product_id: negative, type: "OUT", quantity: 2, source: "sortie_stock" });
    await createStockMovementGroup({
      type: "IN",
      source: "manual",
      created_at: "2024-03-01T10:00:00",
      lines: [{ product_id: low, is_consumable: true, quantity: 1 }],
    });
    expect(await countConsumableArticles()).toBe(3);
    expect((await listLowStockConsumables()).map((a) => [a.name, a.stock])).toEqual([
      ["Négatif", -2],
      ["Bas", 1],
    ]);

    await deleteConsumableArticle(low);
    expect(await env.cdb.select("SELECT * FROM consumable_stock_movements WHERE product_id = ?", [low])).toEqual([]);
    expect(await countConsumableArticles()).toBe(2);
  });
});
