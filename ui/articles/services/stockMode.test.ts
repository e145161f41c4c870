import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { addConsumableMovement } from "./consumableLedger";
import { addStockMovement, getProductStockByWarehouse } from "./stockLedger";
import { getDefaultWarehouseId, getStockMode, listWarehouses, setDefaultWarehouseId, syncWarehouses } from "./stockMode";
import {
  addConsumable,
  addDeliveryNote,
  addProduct,
  injectFailure,
  resetStockData,
  setSetting,
  startStockHost,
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

const names = async () => (await listWarehouses()).map((w) => w.name);

describe("stock mode", () => {
  it.each([
    ["missing", null, "advanced", { mode: "simple", numberOfWarehouses: 0 }],
    ["empty", "", "advanced", { mode: "simple", numberOfWarehouses: 0 }],
    ["zero", "0", "advanced", { mode: "simple", numberOfWarehouses: 0 }],
    ["two", "2", "simple", { mode: "advanced", numberOfWarehouses: 2 }],
    ["not a number", "beaucoup", "advanced", { mode: "simple", numberOfWarehouses: 0 }],
  ])("number_of_warehouses %s decides the mode", async (_label, count, stockMode, expected) => {
    await setSetting(env.db, "stock_mode", stockMode);
    if (count === null) await env.db.execute("DELETE FROM company_settings WHERE key = 'number_of_warehouses'", []);
    else await setSetting(env.db, "number_of_warehouses", count);
    expect(await getStockMode()).toEqual(expected);
  });

  it.each([
    ["", null],
    ["7", 7],
    ["x7", null],
  ])("default warehouse %j reads %j", async (stored, expected) => {
    await setSetting(env.db, "default_warehouse_id", stored);
    expect(await getDefaultWarehouseId()).toBe(expected);
  });
});

describe("syncWarehouses", () => {
  it("grows with the given names, numbers the others and sets the first as default", async () => {
    await syncWarehouses(3, ["Dépôt A", ""]);
    expect(await names()).toEqual(["Dépôt A", "Entrepôt 2", "Entrepôt 3"]);
    expect(await getDefaultWarehouseId()).toBe((await listWarehouses())[0].id);

    await syncWarehouses(3, ["X", "", "Z", "ignored"]);
    expect(await names()).toEqual(["X", "Entrepôt 2", "Z"]);
  });

  it("without names on an empty table makes Entrepôt 1 and 2, the first as default", async () => {
    await syncWarehouses(2);
    const rows = await listWarehouses();
    expect(rows.map((w) => w.name)).toEqual(["Entrepôt 1", "Entrepôt 2"]);
    expect(await getDefaultWarehouseId()).toBe(rows[0].id);
  });

  it("shrinking detaches the movements of both files, moves a lost default and keeps one that remains", async () => {
    const [w1, w2, w3] = await useWarehouses(env.db, 3);
    await setDefaultWarehouseId(w3);
    const product = await addProduct(env.db, "Vis");
    const consumable = await addConsumable(env.cdb, "Colle");
    await addStockMovement({ product_id: product, type: "IN", quantity: 4, source: "manual", warehouse_id: w2 });
    await addStockMovement({ product_id: product, type: "IN", quantity: 1, source: "manual", warehouse_id: w1 });
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 2, source: "manual", warehouse_id: w3 });

    await setSetting(env.db, "number_of_warehouses", "2");
    await syncWarehouses(2);
    expect(await getDefaultWarehouseId()).toBe(w1);
    await syncWarehouses(1);
    expect(await getDefaultWarehouseId()).toBe(w1);

    const movements = await env.db.select<{ warehouse_id: number | null }>(
      "SELECT warehouse_id FROM stock_movements ORDER BY id",
      [],
    );
    expect(movements.map((m) => m.warehouse_id)).toEqual([null, w1]);
    expect((await getProductStockByWarehouse(product)).map((r) => r.stock)).toEqual([1]);
    expect(await env.cdb.select("SELECT warehouse_id FROM consumable_stock_movements", [])).toEqual([
      { warehouse_id: null },
    ]);
  });

  it("advanced to simple with delivery notes present leaves every warehouse reference detached", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    await setDefaultWarehouseId(w1);
    const product = await addProduct(env.db, "Câble");
    await addStockMovement({ product_id: product, type: "IN", quantity: 10, source: "manual", warehouse_id: w2 });
    const note = await addDeliveryNote(env.db, [{ productId: product, quantity: 3 }], w2);
    await addStockMovement({
      product_id: product,
      type: "OUT",
      quantity: 3,
      source: "bl",
      reference_id: note,
      warehouse_id: w2,
    });

    await setSetting(env.db, "number_of_warehouses", "0");
    await syncWarehouses(0);

    expect(await listWarehouses()).toEqual([]);
    expect(await getDefaultWarehouseId()).toBeNull();
    expect(await env.db.select("SELECT warehouse_id FROM delivery_notes", [])).toEqual([{ warehouse_id: null }]);
    expect(await env.db.select("SELECT stock FROM products", [])).toEqual([{ stock: 7 }]);
  });

  it("a failure while removing leaves both files as they were", async () => {
    const [, w2, w3] = await useWarehouses(env.db, 3);
    const product = await addProduct(env.db, "Vis");
    const consumable = await addConsumable(env.cdb, "Colle");
    await addStockMovement({ product_id: product, type: "IN", quantity: 4, source: "manual", warehouse_id: w2 });
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 2, source: "manual", warehouse_id: w2 });
    await injectFailure(env.db, "warehouses", "DELETE", `OLD.id = ${w3}`);
    const before = await stockSnapshot(env);

    await expect(syncWarehouses(1)).rejects.toThrow("injected failure");
    expect(await stockSnapshot(env)).toEqual(before);
  });
});
