import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  addConsumableMovement,
  addConsumableMovements,
  correctConsumableStock,
  deleteConsumableMovement,
  getConsumableStock,
  listConsumableMovements,
  updateConsumableMovementQuantity,
} from "./consumableLedger";
import { removeMovements, setMovementQuantities } from "./ledgerPrimitives";
import {
  addStockMovement,
  addStockMovements,
  changeDeliveryNoteWarehouse,
  correctProductStock,
  deleteStockMovement,
  getProductStock,
  getProductStockByWarehouse,
  listStockMovements,
  updateStockMovementQuantity,
} from "./stockLedger";
import {
  addConsumable,
  addDeliveryNote,
  addProduct,
  injectFailure,
  resetStockData,
  startStockHost,
  stockOf,
  stockSnapshot,
  useWarehouses,
  type StockTestEnv,
} from "./testing/stockFixture";
import { assertStockInvariants } from "./testing/stockInvariants";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetStockData(env));
afterEach(() => assertStockInvariants());

const movementsOf = (productId: number) =>
  env.db.select<{ type: string; quantity: number; source: string; warehouse_id: number | null }>(
    "SELECT type, quantity, source, warehouse_id FROM stock_movements WHERE product_id = ? ORDER BY id",
    [productId],
  );

describe("article movements", () => {
  it("store a warehouse only in the advanced mode and let an exit take the stock below zero", async () => {
    const product = await addProduct(env.db, "Vis");
    await addStockMovement({ product_id: product, type: "IN", quantity: 2, source: "manual", warehouse_id: 99 });
    await addStockMovement({ product_id: product, type: "OUT", quantity: 5, source: "bl" });
    expect(await stockOf(env.db, "products", product)).toBe(-3);

    const [w1] = await useWarehouses(env.db, 1);
    await addStockMovement({ product_id: product, type: "IN", quantity: 1, source: "manual" });
    await addStockMovement({ product_id: product, type: "IN", quantity: 6, source: "manual", warehouse_id: w1 });
    expect((await movementsOf(product)).map((m) => m.warehouse_id)).toEqual([null, null, null, w1]);
    expect(await getProductStock(product, w1)).toBe(6);
    expect(await getProductStock(product)).toBe(4);
    expect(await getProductStockByWarehouse(product)).toEqual([{ warehouse_id: w1, warehouse_name: "W1", stock: 6 }]);
  });

  it("a failure on the cached stock leaves no movement behind", async () => {
    const product = await addProduct(env.db, "Vis");
    await injectFailure(env.db, "products", "UPDATE", "1");
    await expect(addStockMovement({ product_id: product, type: "IN", quantity: 2, source: "manual" })).rejects.toThrow(
      "injected failure",
    );
    expect(await movementsOf(product)).toEqual([]);
  });

  it("a movement for a missing article is refused and writes nothing", async () => {
    await expect(addStockMovement({ product_id: 4242, type: "IN", quantity: 1, source: "manual" })).rejects.toThrow();
    expect(await env.db.select("SELECT * FROM stock_movements", [])).toEqual([]);
  });

  it.each([
    [7, 10, [{ type: "IN", quantity: 3 }]],
    [7, 7, []],
    [4, 0, [{ type: "OUT", quantity: 4 }]],
  ])("correcting a stock of %d to %d writes %j", async (current, counted, expected) => {
    const product = await addProduct(env.db, "Vis");
    const consumable = await addConsumable(env.cdb, "Colle");
    await addStockMovement({ product_id: product, type: "IN", quantity: current, source: "manual" });
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: current, source: "manual" });
    await correctProductStock(product, counted);
    await correctConsumableStock(consumable, counted);
    const corrections = (await movementsOf(product)).slice(1);
    expect(corrections.map(({ type, quantity }) => ({ type, quantity }))).toEqual(expected);
    expect(corrections.every((m) => m.source === "correction")).toBe(true);
    expect(await stockOf(env.db, "products", product)).toBe(counted);
    expect(await stockOf(env.cdb, "consumable_articles", consumable)).toBe(counted);
  });

  it("two corrections at once of either file write the difference once", async () => {
    const [w1] = await useWarehouses(env.db, 1);
    const product = await addProduct(env.db, "Vis");
    const consumable = await addConsumable(env.cdb, "Colle");
    await addStockMovement({ product_id: product, type: "IN", quantity: 7, source: "manual", warehouse_id: w1 });
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 7, source: "manual", warehouse_id: w1 });
    await Promise.all([
      correctProductStock(product, 10, w1),
      correctProductStock(product, 10, w1),
      correctConsumableStock(consumable, 10, w1),
      correctConsumableStock(consumable, 10, w1),
    ]);
    expect(await getProductStock(product, w1)).toBe(10);
    expect(await getConsumableStock(consumable, w1)).toBe(10);
    expect(await env.cdb.select("SELECT type, quantity, source, warehouse_id FROM consumable_stock_movements ORDER BY id", [])).toEqual([
      { type: "IN", quantity: 7, source: "manual", warehouse_id: w1 },
      { type: "IN", quantity: 3, source: "correction", warehouse_id: w1 },
    ]);
  });

  it("changing or removing one movement moves the cached stock of both files by its effect", async () => {
    const product = await addProduct(env.db, "Vis");
    const consumable = await addConsumable(env.cdb, "Colle");
    const out = await addStockMovement({ product_id: product, type: "OUT", quantity: 5, source: "bl" });
    const entry = await addStockMovement({ product_id: product, type: "IN", quantity: 4, source: "manual" });
    await updateStockMovementQuantity(out, 3);
    expect(await stockOf(env.db, "products", product)).toBe(1);
    await deleteStockMovement(entry);
    expect(await stockOf(env.db, "products", product)).toBe(-3);

    const cOut = await addConsumableMovement({ product_id: consumable, type: "OUT", quantity: 4, source: "sortie_stock" });
    const cIn = await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 10, source: "manual" });
    await updateConsumableMovementQuantity(cOut, 6);
    await deleteConsumableMovement(cIn);
    expect(await stockOf(env.cdb, "consumable_articles", consumable)).toBe(-6);

    await expect(deleteStockMovement(999)).rejects.toThrow("Mouvement #999 introuvable.");
    await expect(updateConsumableMovementQuantity(999, 1)).rejects.toThrow("Mouvement #999 introuvable.");
  });
});

describe("movements by the set", () => {
  const sameFields = (rows: Record<string, unknown>[]) => rows.map(({ id: _id, created_at, ...row }) => ({ ...row, dated: String(created_at).includes("T") }));

  it("write the rows and stocks a movement-by-movement booking writes, in either file, and undo them whole", async () => {
    const [w1] = await useWarehouses(env.db, 1);
    const products = [await addProduct(env.db, "Vis"), await addProduct(env.db, "Écrou")];
    const consumables = [await addConsumable(env.cdb, "Gants"), await addConsumable(env.cdb, "Scotch")];
    const inputs = (ids: number[]) => [
      { product_id: ids[0], type: "IN" as const, quantity: 4.5, source: "manual", warehouse_id: w1, notes: "n", group_id: 7 },
      { product_id: ids[1], type: "OUT" as const, quantity: 2, source: "bl", reference_id: 3 },
      { product_id: ids[0], type: "OUT" as const, quantity: 1.25, source: "bl", created_at: "2024-03-01T10:00:00" },
    ];
    const sides = [
      { db: env.db, table: "stock_movements", articles: "products" as const, ids: products,
        one: (input: ReturnType<typeof inputs>[number]) => addStockMovement(input), set: (rows: ReturnType<typeof inputs>) => addStockMovements(rows) },
      { db: env.cdb, table: "consumable_stock_movements", articles: "consumable_articles" as const, ids: consumables,
        one: (input: ReturnType<typeof inputs>[number]) => addConsumableMovement(input), set: (rows: ReturnType<typeof inputs>) => addConsumableMovements(rows) },
    ];
    for (const side of sides) {
      const read = () => side.db.select<Record<string, unknown>>(`SELECT * FROM ${side.table} ORDER BY id`, []);
      const stocks = () => Promise.all(side.ids.map((id) => stockOf(side.db, side.articles, id)));
      for (const input of inputs(side.ids)) await side.one(input);
      const byLine = { rows: sameFields(await read()), stocks: await stocks() };
      const ids = await side.set(inputs(side.ids));
      const all = await read();
      expect(all.slice(3).map((row) => row.id)).toEqual(ids);
      expect(sameFields(all.slice(3))).toEqual(byLine.rows);
      expect(await stocks()).toEqual(byLine.stocks.map((stock) => stock * 2));

      await side.db.transaction((tx) => setMovementQuantities(side.table as never, side.articles, [{ id: ids[0], quantity: 1 }, { id: ids[1], quantity: 5 }], tx));
      expect(await stocks()).toEqual([byLine.stocks[0] * 2 - 3.5, byLine.stocks[1] * 2 - 3]);
      await side.db.transaction((tx) => removeMovements(side.table as never, side.articles, ids, tx));
      expect(sameFields(await read())).toEqual(byLine.rows);
      expect(await stocks()).toEqual(byLine.stocks);
    }
  });

  it("write nothing when one row is refused", async () => {
    const product = await addProduct(env.db, "Vis");
    const before = await stockSnapshot(env);
    await expect(
      addStockMovements([
        { product_id: product, type: "IN", quantity: 1, source: "manual" },
        { product_id: product + 100, type: "IN", quantity: 1, source: "manual" },
      ]),
    ).rejects.toThrow();
    expect(await stockSnapshot(env)).toEqual(before);
  });
});

describe("movement list", () => {
  it("filters by local day, merges both files latest first and ignores the warehouse filter in simple mode", async () => {
    const product = await addProduct(env.db, "Vis", { category: "Quincaillerie" });
    const consumable = await addConsumable(env.cdb, "Colle");
    // Tunis is UTC+1: 23:30 UTC on the 4th is 00:30 on the 5th there.
    await addStockMovement({ product_id: product, type: "IN", quantity: 1, source: "manual", created_at: "2024-03-04T22:30:00" });
    await addStockMovement({ product_id: product, type: "IN", quantity: 2, source: "manual", created_at: "2024-03-04 23:30:00" });
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 3, source: "manual", created_at: "2024-03-05T12:00:00" });
    await addStockMovement({ product_id: product, type: "OUT", quantity: 1, source: "bl", created_at: "2024-03-05T22:59:00" });
    await addStockMovement({ product_id: product, type: "OUT", quantity: 1, source: "bl", created_at: "2024-03-05T23:00:00" });

    const day = await listStockMovements({ dateFrom: "2024-03-05", dateTo: "2024-03-05", warehouseId: 5 });
    expect(day.map((row) => [row.quantity, row.is_consumable ?? false])).toEqual([
      [1, false],
      [3, true],
      [2, false],
    ]);
    expect(day[2]).toMatchObject({ product_name: "Vis", product_category: "Quincaillerie", warehouse_name: null });

    const consumablesOnly = await listConsumableMovements({ productName: "oll" });
    expect(consumablesOnly).toHaveLength(1);
    expect(await listStockMovements({ category: "quinc", type: "OUT" })).toHaveLength(2);
  });

  it("matches typed % and _ in the article and category filters as themselves, in both files", async () => {
    const tenPercent = await addProduct(env.db, "Vis 10%", { category: "M_8" });
    const hundred = await addProduct(env.db, "Vis 100", { category: "Mx8" });
    const glue = await addConsumable(env.cdb, "Colle 10%");
    const tape = await addConsumable(env.cdb, "Colle 100");
    for (const id of [tenPercent, hundred]) await addStockMovement({ product_id: id, type: "IN", quantity: 1, source: "manual" });
    for (const id of [glue, tape]) await addConsumableMovement({ product_id: id, type: "IN", quantity: 1, source: "manual" });
    const names = async (filters: Parameters<typeof listStockMovements>[0]) =>
      (await listStockMovements(filters)).map((row) => row.product_name).sort();
    expect(await names({ productName: "10%" })).toEqual(["Colle 10%", "Vis 10%"]);
    expect(await names({ category: "M_8" })).toEqual(["Vis 10%"]);
  });
});

describe("changeDeliveryNoteWarehouse", () => {
  it("moves every article line to the new warehouse once, also when asked twice at once, and leaves the totals unchanged", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    const a = await addProduct(env.db, "A");
    const b = await addProduct(env.db, "B");
    const service = await addProduct(env.db, "Pose", { isService: true });
    for (const id of [a, b]) await addStockMovement({ product_id: id, type: "IN", quantity: 10, source: "manual", warehouse_id: w1 });
    const note = await addDeliveryNote(
      env.db,
      [
        { productId: a, quantity: 2 },
        { productId: service, quantity: 1 },
        { productId: b, quantity: 3 },
      ],
      w1,
    );

    // The second call reads the note's warehouse after the first moved it, and finds nothing to move.
    await Promise.all([changeDeliveryNoteWarehouse(note, w2), changeDeliveryNoteWarehouse(note, w2)]);

    const written = await env.db.select("SELECT product_id, type, source, warehouse_id FROM stock_movements WHERE reference_id = ? ORDER BY id", [note]);
    expect(written).toEqual([
      { product_id: a, type: "IN", source: "correction", warehouse_id: w1 },
      { product_id: a, type: "OUT", source: "bl", warehouse_id: w2 },
      { product_id: b, type: "IN", source: "correction", warehouse_id: w1 },
      { product_id: b, type: "OUT", source: "bl", warehouse_id: w2 },
    ]);
    expect([await stockOf(env.db, "products", a), await stockOf(env.db, "products", b)]).toEqual([10, 10]);
    expect(await getProductStock(b, w2)).toBe(-3);
    expect(await env.db.select("SELECT warehouse_id FROM delivery_notes WHERE id = ?", [note])).toEqual([{ warehouse_id: w2 }]);
  });

  it("moves all lines or none, and is refused in the simple mode", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    const a = await addProduct(env.db, "A");
    const b = await addProduct(env.db, "B");
    const note = await addDeliveryNote(env.db, [{ productId: a, quantity: 2 }, { productId: b, quantity: 3 }], w1);
    await injectFailure(env.db, "stock_movements", "INSERT", `NEW.product_id = ${b} AND NEW.type = 'OUT'`);
    const before = await stockSnapshot(env);
    await expect(changeDeliveryNoteWarehouse(note, w2)).rejects.toThrow("injected failure");
    await expect(changeDeliveryNoteWarehouse(note + 1, w2)).rejects.toThrow("Bon de livraison introuvable.");
    expect(await stockSnapshot(env)).toEqual(before);

    await env.db.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'", []);
    const simple = await stockSnapshot(env);
    await expect(changeDeliveryNoteWarehouse(note, w2)).rejects.toThrow(
      "Le changement d'entrepôt n'est disponible qu'en mode stock avancé (multi-entrepôt).",
    );
    expect(await stockSnapshot(env)).toEqual(simple);
  });
});
