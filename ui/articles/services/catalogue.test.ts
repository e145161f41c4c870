import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { BarcodeTakenError } from "./articleCodes";
import { deleteArticle, loadInventory, saveArticle, type ArticleFormRecord } from "./catalogue";
import { addStockMovement } from "./stockLedger";
import { addConsumableMovement } from "./consumableLedger";
import { addInvoiceLine, addPurchasingLine, resetCatalogueData } from "./testing/catalogueFixture";
import {
  addConsumable,
  addProduct,
  injectFailure,
  setSetting,
  startStockHost,
  stockSnapshot,
  useWarehouses,
  type StockTestEnv,
} from "./testing/stockFixture";
import { assertStockInvariants } from "./testing/stockInvariants";
import type { ArticleRecord } from "./types";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetCatalogueData(env));
afterEach(() => assertStockInvariants());

const product = (extra: Partial<ArticleFormRecord> = {}): ArticleFormRecord => ({
  barcode: "",
  name: "Marteau",
  category: "Outillage",
  unite: " pièce ",
  buy_price: 8,
  sell_price: 12.5,
  stock_quantity: 0,
  stock: 0,
  is_consumable: 0,
  is_service: 0,
  ...extra,
});
const consumable = (extra: Partial<ArticleFormRecord> = {}) =>
  product({ name: "Gants", sell_price: null, is_consumable: 1, ...extra });

const productRows = () =>
  env.db.select<Record<string, unknown>>(
    "SELECT id, barcode, name, category, unite, buy_price, sell_price, stock, is_service, is_active, barcode_original FROM products ORDER BY id",
    [],
  );
const consumableRows = () =>
  env.cdb.select<Record<string, unknown>>("SELECT id, barcode, name, category, unite, buy_price FROM consumable_articles ORDER BY id", []);
const asRecord = async (table: "products" | "consumable_articles", id: number): Promise<ArticleRecord> => {
  const db = table === "products" ? env.db : env.cdb;
  const [row] = await db.select<ArticleRecord>(`SELECT * FROM ${table} WHERE id = ?`, [id]);
  return table === "products" ? row : { ...row, sell_price: null, is_consumable: 1, is_service: 0 };
};

describe("saving a new article", () => {
  it("in automatic mode gives each kind the next code of its category, and ids above both files", async () => {
    await addConsumable(env.cdb, "Ancien consommable", { id: 40, barcode: "Z-1" });
    await saveArticle(product());
    await saveArticle(consumable({ category: "Outillage" }));
    await saveArticle(product({ name: "Pose", category: "Services", buy_price: 0, is_service: 1 }));

    const [hammer, service] = await productRows();
    const [, gloves] = await consumableRows();
    expect(hammer).toMatchObject({ barcode: "A-0001", unite: "pièce", sell_price: 12.5, stock: 0, is_service: 0 });
    expect(service).toMatchObject({ barcode: "B-0001", name: "Pose", is_service: 1 });
    expect(gloves).toMatchObject({ barcode: "A-0002", name: "Gants", category: "Outillage", unite: "pièce", buy_price: 8 });
    // Each new id is above every id of both files at the time it was taken.
    expect(hammer.id as number).toBeGreaterThan(40);
    expect([gloves.id, service.id]).toEqual([(hammer.id as number) + 1, (hammer.id as number) + 2]);
  });

  it("in manual mode saves the code trimmed and refuses an empty one or one any article holds", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    await addConsumable(env.cdb, "Colle", { barcode: "COL-1" });
    await saveArticle(product({ barcode: "  MAR-1 " }));
    await expect(saveArticle(product({ barcode: "COL-1" }))).rejects.toThrow("Le code-barres « COL-1 » existe déjà.");
    await expect(saveArticle(consumable({ barcode: "MAR-1" }))).rejects.toThrow("Le code-barres « MAR-1 » existe déjà.");
    await expect(saveArticle(product({ barcode: "  " }))).rejects.toThrow("Le code-barres est obligatoire.");
    expect((await productRows()).map((row) => row.barcode)).toEqual(["MAR-1"]);
    expect((await env.db.select("SELECT * FROM product_categories", [])).length).toBe(0);
  });

  it("gives one code to one article only when a product and a consumable are saved with it at once", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    const saves = await Promise.allSettled([
      saveArticle(consumable({ barcode: "X-1" })),
      saveArticle(product({ barcode: "X-1" })),
      saveArticle(consumable({ barcode: "X-1" })),
    ]);
    expect(saves.map((save) => save.status)).toEqual(["fulfilled", "rejected", "rejected"]);
    for (const save of saves.slice(1)) expect((save as PromiseRejectedResult).reason).toBeInstanceOf(BarcodeTakenError);
    expect([(await productRows()).length, (await consumableRows()).length]).toEqual([0, 1]);
  });

  it("leaves no category prefix behind when the product row is refused", async () => {
    await injectFailure(env.db, "products", "INSERT", "1");
    await expect(saveArticle(product({ category: "Nouvelle" }))).rejects.toThrow(/injected failure/);
    expect(await env.db.select("SELECT * FROM product_categories", [])).toEqual([]);
  });
});

describe("saving an edited article", () => {
  it("keeps the product's code in automatic mode, also when its category changes", async () => {
    await saveArticle(product());
    const edited = await asRecord("products", (await productRows())[0].id as number);
    await saveArticle(product({ barcode: "A-0001", name: "Marteau lourd", category: "Autre", unite: "", sell_price: null }), edited);
    expect(await productRows()).toEqual([
      expect.objectContaining({ barcode: "A-0001", name: "Marteau lourd", category: "Autre", unite: null, sell_price: null }),
    ]);
  });

  it("updates a consumable in its own file, never the product that carries the same id", async () => {
    await addProduct(env.db, "Produit 5", { id: 5, barcode: "P-5" });
    await addConsumable(env.cdb, "Gants", { id: 5, barcode: "C-5" });
    await saveArticle(consumable({ barcode: "C-5", name: "Gants nitrile", buy_price: 3 }), await asRecord("consumable_articles", 5));
    expect(await consumableRows()).toEqual([
      { id: 5, barcode: "C-5", name: "Gants nitrile", category: "Outillage", unite: "pièce", buy_price: 3 },
    ]);
    expect(await productRows()).toEqual([expect.objectContaining({ id: 5, name: "Produit 5", barcode: "P-5" })]);
  });

  it("in manual mode refuses a new code another article of either file holds, and keeps an unchanged one", async () => {
    await setSetting(env.db, "barcode_mode", "manual");
    await addProduct(env.db, "Produit 5", { id: 5, barcode: "P-5" });
    await addConsumable(env.cdb, "Gants", { id: 6, barcode: "C-6" });
    // An older version let a consumable share a product's code: an edit that keeps it is not refused.
    await addConsumable(env.cdb, "Colle", { id: 7, barcode: "P-5" });
    const before = [await productRows(), await consumableRows()];
    const refused = async (record: ArticleFormRecord, table: "products" | "consumable_articles", id: number, code: string) => {
      const failure = saveArticle(record, await asRecord(table, id));
      await expect(failure).rejects.toBeInstanceOf(BarcodeTakenError);
      await expect(failure).rejects.toThrow(`Le code-barres « ${code} » existe déjà.`);
    };
    await refused(product({ barcode: "C-6" }), "products", 5, "C-6");
    await refused(consumable({ barcode: "P-5" }), "consumable_articles", 6, "P-5");
    await expect(saveArticle(product({ barcode: " " }), await asRecord("products", 5))).rejects.toThrow(
      "Le code-barres est obligatoire.",
    );
    expect([await productRows(), await consumableRows()]).toEqual(before);

    await saveArticle(consumable({ barcode: "P-5", name: "Colle forte" }), await asRecord("consumable_articles", 7));
    await saveArticle(product({ barcode: "P-55" }), await asRecord("products", 5));
    expect((await productRows()).map((row) => row.barcode)).toEqual(["P-55"]);
    expect((await consumableRows()).map((row) => [row.barcode, row.name])).toEqual([
      ["C-6", "Gants"],
      ["P-5", "Colle forte"],
    ]);
  });

  it("refuses an edit of an article that no longer exists", async () => {
    const id = await addProduct(env.db, "Marteau", { barcode: "A-0001" });
    const edited = await asRecord("products", id);
    await env.db.execute("DELETE FROM products WHERE id = ?", [id]);
    await expect(saveArticle(product({ barcode: "A-0001" }), edited)).rejects.toThrow("Article introuvable.");
  });

  it.each([
    ["a product ticked consumable", "products", consumable({ barcode: "X-5" }), /ne peut pas devenir un article consommable/],
    ["a consumable unticked", "consumable_articles", product({ barcode: "X-5" }), /ne peut pas devenir un produit ou un service/],
  ] as const)("refuses %s and writes nothing", async (_, table, record, message) => {
    await addProduct(env.db, "Produit 5", { id: 5, barcode: "P-5" });
    await addConsumable(env.cdb, "Gants", { id: 5, barcode: "C-5" });
    const before = await stockSnapshot(env);
    const rows = [await productRows(), await consumableRows()];
    await expect(saveArticle(record, await asRecord(table, 5))).rejects.toThrow(message);
    expect(await stockSnapshot(env)).toEqual(before);
    expect([await productRows(), await consumableRows()]).toEqual(rows);
  });
});

describe("deleting an article", () => {
  it.each([
    ["an invoice", (id: number) => addInvoiceLine(env, id)],
    ["a supplier purchase order", (id: number) => addPurchasingLine(env, "purchase_order", id)],
    ["a goods receipt", (id: number) => addPurchasingLine(env, "goods_receipt", id)],
  ])("deactivates a product %s names, moves its code aside and frees it for a new article", async (_, addLine) => {
    const id = await addProduct(env.db, "Marteau", { barcode: "MAR-1" });
    await addStockMovement({ product_id: id, type: "IN", quantity: 4, source: "manual" });
    await addLine(id);
    await deleteArticle({ id, is_consumable: 0 });

    expect(await productRows()).toEqual([
      expect.objectContaining({ id, is_active: 0, stock: 0, barcode_original: "MAR-1", barcode: `MAR-1#SUPPR-${id}` }),
    ]);
    expect(await env.db.select("SELECT * FROM stock_movements", [])).toEqual([]);
    expect((await loadInventory()).articles).toEqual([]);
    await setSetting(env.db, "barcode_mode", "manual");
    await saveArticle(product({ barcode: "MAR-1" }));
  });

  it("deletes a product no document names, with its movements, and a consumable with its own", async () => {
    const id = await addProduct(env.db, "Marteau", { barcode: "MAR-1" });
    await addStockMovement({ product_id: id, type: "IN", quantity: 4, source: "manual" });
    const gloves = await addConsumable(env.cdb, "Gants", { id });
    await addConsumableMovement({ product_id: gloves, type: "IN", quantity: 2, source: "manual" });
    await deleteArticle({ id, is_consumable: 0 });
    expect(await productRows()).toEqual([]);
    expect(await consumableRows()).toEqual([expect.objectContaining({ id })]);
    await deleteArticle({ id, is_consumable: 1 });
    expect(await consumableRows()).toEqual([]);
    expect(await env.cdb.select("SELECT * FROM consumable_stock_movements", [])).toEqual([]);
  });

  it.each([
    ["deactivating", "UPDATE", true],
    ["deleting", "DELETE", false],
  ] as const)("keeps the movements when %s the product fails", async (_, event, named) => {
    const id = await addProduct(env.db, "Marteau", { barcode: "MAR-1" });
    await addStockMovement({ product_id: id, type: "IN", quantity: 4, source: "manual" });
    if (named) await addInvoiceLine(env, id);
    await injectFailure(env.db, "products", event, "1");
    const before = await stockSnapshot(env);
    await expect(deleteArticle({ id, is_consumable: 0 })).rejects.toThrow(/injected failure/);
    expect(await stockSnapshot(env)).toEqual(before);
  });
});

describe("loadInventory", () => {
  it("lists active articles of both files by French name with their cached stock", async () => {
    const e = await addProduct(env.db, "Écrou");
    await addProduct(env.db, "Vis");
    await addConsumable(env.cdb, "étiquette");
    await addConsumable(env.cdb, "Balai");
    await addStockMovement({ product_id: e, type: "IN", quantity: 3, source: "manual" });
    const inventory = await loadInventory();
    expect(inventory.advanced).toBe(false);
    expect(inventory.articles.map((a) => [a.name, a.computed_stock, a.warehouse_stocks])).toEqual([
      ["Balai", 0, undefined],
      ["Écrou", 3, undefined],
      ["étiquette", 0, undefined],
      ["Vis", 0, undefined],
    ]);
  });

  it("in the advanced mode gives every kind but services one figure per warehouse", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    const bolt = await addProduct(env.db, "Boulon");
    await addProduct(env.db, "Pose", { isService: true });
    const glue = await addConsumable(env.cdb, "Colle");
    await addStockMovement({ product_id: bolt, type: "IN", quantity: 5, source: "manual", warehouse_id: w2 });
    await addStockMovement({ product_id: bolt, type: "OUT", quantity: 2, source: "bl", warehouse_id: w2 });
    await addStockMovement({ product_id: bolt, type: "IN", quantity: 1, source: "manual" });
    await addConsumableMovement({ product_id: glue, type: "IN", quantity: 7, source: "manual", warehouse_id: w1 });
    const { articles, warehouses } = await loadInventory();
    expect(warehouses.map((w) => w.name)).toEqual(["W1", "W2"]);
    const figures = (name: string) => articles.find((a) => a.name === name)?.warehouse_stocks?.map((row) => row.stock);
    expect([figures("Boulon"), figures("Colle"), figures("Pose")]).toEqual([[0, 3], [7, 0], undefined]);
    expect(articles.find((a) => a.name === "Boulon")?.computed_stock).toBe(4);
  });
});
