import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { getStockDocumentCounterInfo } from "../../data/counters";
import { getConsumablesDatabase } from "../../data/handles";
import { httpTransport, setTransport } from "../../host/invoke";
import {
  createStockMovementGroup,
  deleteStockMovementGroup,
  getStockMovementGroup,
  listStockMovementsGrouped,
  updateStockMovementGroup,
  type StockGroupInput,
} from "./stockGroups";
import {
  addConsumable,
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

const entry = (lines: StockGroupInput["lines"], extra: Partial<StockGroupInput> = {}): StockGroupInput => ({
  type: "IN",
  source: "manual",
  created_at: "2024-03-01T10:15:00",
  lines,
  ...extra,
});
const lastEntryNumber = async () => (await getStockDocumentCounterInfo("ENT")).currentLastNumber;
const movementRows = (table: string) =>
  (table === "stock_movements" ? env.db : env.cdb).select<Record<string, unknown>>(
    `SELECT product_id, type, quantity, source, reference_id, warehouse_id, notes, created_at, group_id FROM ${table} ORDER BY id`,
    [],
  );

describe("createStockMovementGroup", () => {
  it("merges lines of one article and keeps a product and a consumable of the same id apart", async () => {
    const product = await addProduct(env.db, "Vis", { id: 5, barcode: "VIS-1" });
    await addConsumable(env.cdb, "Colle", { id: 5 });
    const groupId = await createStockMovementGroup(
      entry(
        [
          { product_id: product, is_consumable: false, quantity: 2 },
          { product_id: 5, is_consumable: true, quantity: 4 },
          { product_id: product, is_consumable: false, quantity: "3" },
        ],
        { notes: "  livraison  ", reference_id: 77 },
      ),
    );

    const view = await getStockMovementGroup(groupId);
    expect(view).toMatchObject({ number: "ENT-00001", doc_number: 1, notes: "livraison", warehouse_id: null });
    expect(view!.lines.map((l) => [l.name, l.quantity, l.is_consumable, l.barcode])).toEqual([
      ["Vis", 5, false, "VIS-1"],
      ["Colle", 4, true, ""],
    ]);
    expect(await stockOf(env.db, "products", 5)).toBe(5);
    expect(await stockOf(env.cdb, "consumable_articles", 5)).toBe(4);
    const common = { type: "IN", source: "manual", reference_id: 77, notes: "livraison", group_id: groupId };
    expect(await movementRows("stock_movements")).toEqual([{ ...common, product_id: 5, quantity: 5, warehouse_id: null, created_at: "2024-03-01T10:15:00" }]);
    expect(await movementRows("consumable_stock_movements")).toEqual([{ ...common, product_id: 5, quantity: 4, warehouse_id: null, created_at: "2024-03-01T10:15:00" }]);
  });

  it.each([
    [
      "a missing article and a zero quantity, together",
      [
        { product_id: 404, is_consumable: false, quantity: 1 },
        { product_id: -1, is_consumable: false, quantity: 0 },
      ],
      "Article #404 introuvable.\nVis : la quantité doit être supérieure à 0.",
    ],
    ["an empty list", [], "Ajoutez au moins un article au mouvement."],
    [
      "quantities that sum to nothing",
      [
        { product_id: -1, is_consumable: false, quantity: 2 },
        { product_id: -1, is_consumable: false, quantity: -2 },
      ],
      "Vis : la quantité doit être supérieure à 0.",
    ],
  ])("refuses %s before drawing a number", async (_label, lines, message) => {
    const product = await addProduct(env.db, "Vis");
    const resolved = lines.map((l) => (l.product_id === -1 ? { ...l, product_id: product } : l));
    await createStockMovementGroup(entry([{ product_id: product, is_consumable: false, quantity: 1 }]));
    const before = await stockSnapshot(env);
    await expect(createStockMovementGroup(entry(resolved))).rejects.toThrow(message);
    expect(await stockSnapshot(env)).toEqual(before);
    expect(await lastEntryNumber()).toBe(1);
  });

  it("stores no warehouse in the simple mode and the given one in the advanced mode", async () => {
    const product = await addProduct(env.db, "Vis");
    const simple = await createStockMovementGroup(entry([{ product_id: product, is_consumable: false, quantity: 1 }], { warehouse_id: 3 }));
    expect((await getStockMovementGroup(simple))!.warehouse_id).toBeNull();
    const [w1] = await useWarehouses(env.db, 1);
    const advanced = await createStockMovementGroup(entry([{ product_id: product, is_consumable: false, quantity: 1 }], { warehouse_id: w1 }));
    expect(await getStockMovementGroup(advanced)).toMatchObject({ warehouse_id: w1, warehouse_name: "W1" });
  });

  it.each([
    ["main", "stock_movements"],
    ["consumables", "consumable_stock_movements"],
  ])("a failure in the %s file mid-way leaves both files as before", async (file, table) => {
    const a = await addProduct(env.db, "A");
    const b = await addProduct(env.db, "B");
    const c1 = await addConsumable(env.cdb, "C1");
    const c2 = await addConsumable(env.cdb, "C2");
    await createStockMovementGroup(entry([{ product_id: a, is_consumable: false, quantity: 1 }]));
    await injectFailure(file === "main" ? env.db : env.cdb, table, "INSERT", "NEW.quantity = 13");
    const before = await stockSnapshot(env);
    const lines = [
      { product_id: a, is_consumable: false, quantity: 2 },
      { product_id: c1, is_consumable: true, quantity: 3 },
      file === "main"
        ? { product_id: b, is_consumable: false, quantity: 13 }
        : { product_id: c2, is_consumable: true, quantity: 13 },
    ];
    await expect(createStockMovementGroup(entry(lines))).rejects.toThrow("injected failure");
    expect(await stockSnapshot(env)).toEqual(before);
    expect(await lastEntryNumber()).toBe(1);
  });
});

describe("a page reload while a group is being created", () => {
  it("leaves no group and no number used; the next creation removes the consumable line it left", async () => {
    const screw = await addProduct(env.db, "Vis");
    const glue = await addConsumable(env.cdb, "Colle");
    const consumablesPath = getConsumablesDatabase().path;
    const page = env.host.transport;
    let gone = false;
    // The page goes away once the consumables file has committed the group's consumable line, while
    // the main transaction holding its number, its row and its article line is still open: nothing
    // it sends after reaches the host, its own undo steps included.
    setTransport({
      async send(cmd, args) {
        if (gone) throw new Error("page gone");
        const answer = await page.send(cmd, args);
        if (args.db === consumablesPath && args.query === "COMMIT") gone = true;
        return answer;
      },
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const lines = [
      { product_id: screw, is_consumable: false, quantity: 2 },
      { product_id: glue, is_consumable: true, quantity: 3 },
    ];
    await expect(createStockMovementGroup(entry(lines))).rejects.toThrow("page gone");
    logged.mockRestore();

    // The reloaded page opens a new session, which rolls back what the former page left open.
    setTransport(httpTransport({ baseUrl: env.host.baseUrl, token: env.host.token, origin: true }));
    const warned = vi.spyOn(console, "warn").mockImplementation(() => {});
    const next = await createStockMovementGroup(entry([{ product_id: screw, is_consumable: false, quantity: 1 }]));
    expect(env.host.stderr()).toContain("rolled back the transaction left open by the previous page");
    expect(warned).toHaveBeenCalledWith("[stock] removed 1 consumable line(s) of a stock document whose save was interrupted");

    const view = await getStockMovementGroup(next);
    expect(view!.lines.map((line) => [line.name, line.quantity])).toEqual([["Vis", 1]]);
    expect(view!.number).toBe("ENT-00001");
    const groups = await env.db.select<{ id: number }>("SELECT id FROM stock_movement_groups ORDER BY id", []);
    expect(groups.map((g) => g.id)).toEqual([next]);
    expect(await movementRows("consumable_stock_movements")).toEqual([]);
    expect([await stockOf(env.db, "products", screw), await stockOf(env.cdb, "consumable_articles", glue)]).toEqual([1, 0]);
  });
});

describe("updateStockMovementGroup", () => {
  it("removes, changes and adds lines; the new one takes the group's new date, notes and warehouse", async () => {
    const [w1, w2] = await useWarehouses(env.db, 2);
    const a = await addProduct(env.db, "A");
    const b = await addProduct(env.db, "B");
    const c = await addConsumable(env.cdb, "C");
    const groupId = await createStockMovementGroup(
      entry(
        [
          { product_id: a, is_consumable: false, quantity: 4 },
          { product_id: b, is_consumable: false, quantity: 5 },
        ],
        { warehouse_id: w1 },
      ),
    );

    await updateStockMovementGroup(
      groupId,
      [
        { product_id: b, is_consumable: false, quantity: 2 },
        { product_id: c, is_consumable: true, quantity: 7 },
      ],
      { date: "2024-03-05", notes: " recompté ", warehouse_id: w2 },
    );

    expect([await stockOf(env.db, "products", a), await stockOf(env.db, "products", b)]).toEqual([0, 2]);
    expect(await stockOf(env.cdb, "consumable_articles", c)).toBe(7);
    const view = await getStockMovementGroup(groupId);
    expect(view).toMatchObject({ created_at: "2024-03-05T10:15:00", notes: "recompté", warehouse_id: w2, number: "ENT-00001" });
    for (const line of view!.lines) expect(line.warehouse_id).toBe(w2);
    expect((await movementRows("consumable_stock_movements"))[0]).toMatchObject({
      created_at: "2024-03-05T10:15:00",
      notes: "recompté",
      warehouse_id: w2,
      group_id: groupId,
    });
  });

  it("writes nothing for the same lines, no option or the group's own date, and refuses a missing group", async () => {
    const a = await addProduct(env.db, "A");
    const groupId = await createStockMovementGroup(entry([{ product_id: a, is_consumable: false, quantity: 4 }]));
    const before = await stockSnapshot(env);
    await updateStockMovementGroup(groupId, [{ product_id: a, is_consumable: false, quantity: 4 }]);
    await updateStockMovementGroup(groupId, [{ product_id: a, is_consumable: false, quantity: 4 }], { date: "2024-03-01" });
    expect(await stockSnapshot(env)).toEqual(before);
    await expect(updateStockMovementGroup(999, [])).rejects.toThrow("Mouvement introuvable.");
  });

  it("in the simple mode a date change also clears the lines' warehouse", async () => {
    const [w1] = await useWarehouses(env.db, 1);
    const a = await addProduct(env.db, "A");
    const groupId = await createStockMovementGroup(entry([{ product_id: a, is_consumable: false, quantity: 1 }], { warehouse_id: w1 }));
    await env.db.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'", []);
    await updateStockMovementGroup(groupId, [{ product_id: a, is_consumable: false, quantity: 1 }], { date: "2024-04-01" });
    expect((await movementRows("stock_movements"))[0]).toMatchObject({ warehouse_id: null, created_at: "2024-04-01T10:15:00" });
  });

  it("a failure mid-way puts both files back, consumable lines with their reference", async () => {
    const a = await addProduct(env.db, "A");
    const c = await addConsumable(env.cdb, "C");
    const d = await addConsumable(env.cdb, "D");
    const groupId = await createStockMovementGroup(
      entry(
        [
          { product_id: c, is_consumable: true, quantity: 3 },
          { product_id: a, is_consumable: false, quantity: 2 },
        ],
        { source: "facture_fournisseur", reference_id: 31 },
      ),
    );
    const withoutIds = async () => {
      const snapshot = (await stockSnapshot(env)) as Record<string, unknown>;
      return { ...snapshot, consumableMovements: await movementRows("consumable_stock_movements") };
    };
    const before = await withoutIds();
    await injectFailure(env.cdb, "consumable_stock_movements", "INSERT", `NEW.product_id = ${d}`);
    await expect(
      updateStockMovementGroup(
        groupId,
        [
          { product_id: a, is_consumable: false, quantity: 9 },
          { product_id: d, is_consumable: true, quantity: 1 },
        ],
        { notes: "modifié", date: "2024-03-09" },
      ),
    ).rejects.toThrow("injected failure");
    expect(await withoutIds()).toEqual(before);
  });
});

describe("deleteStockMovementGroup", () => {
  it.each([
    [12, 11],
    [13, 13],
  ])("deleting ENT-00012 while the counter stands at %d leaves it at %d", async (counter, expected) => {
    const a = await addProduct(env.db, "A");
    const c = await addConsumable(env.cdb, "C");
    await createStockMovementGroup(entry([{ product_id: a, is_consumable: false, quantity: 1 }]));
    await env.db.execute("UPDATE entree_stock_counter SET last_number = 11", []);
    const groupId = await createStockMovementGroup(
      entry([
        { product_id: a, is_consumable: false, quantity: 2 },
        { product_id: c, is_consumable: true, quantity: 3 },
      ]),
    );
    expect((await getStockMovementGroup(groupId))!.number).toBe("ENT-00012");
    await env.db.execute("UPDATE entree_stock_counter SET last_number = ?", [counter]);

    await deleteStockMovementGroup(groupId);
    expect(await getStockMovementGroup(groupId)).toBeNull();
    expect(await lastEntryNumber()).toBe(expected);
    expect([await stockOf(env.db, "products", a), await stockOf(env.cdb, "consumable_articles", c)]).toEqual([1, 0]);
    await expect(deleteStockMovementGroup(groupId)).rejects.toThrow("Mouvement introuvable.");
  });

  it("an old group without a number is shown and given back by its id", async () => {
    const a = await addProduct(env.db, "A");
    await env.db.execute(
      "INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) VALUES (7, 'OUT', NULL, 'manual', '2024-01-01 08:00:00')",
      [],
    );
    await env.db.execute(
      "INSERT INTO stock_movements (product_id, type, quantity, source, group_id) VALUES (?, 'OUT', 2, 'manual', 7)",
      [a],
    );
    await env.db.execute("UPDATE products SET stock = -2 WHERE id = ?", [a]);
    expect((await getStockMovementGroup(7))!.number).toBe("SOR-00007");
    await env.db.execute("CREATE TABLE IF NOT EXISTS sortie_stock_counter (id INTEGER PRIMARY KEY CHECK (id = 1), last_number INTEGER NOT NULL DEFAULT 0)", []);
    await env.db.execute("INSERT OR REPLACE INTO sortie_stock_counter (id, last_number) VALUES (1, 7)", []);
    await deleteStockMovementGroup(7);
    expect((await getStockDocumentCounterInfo("SOR")).currentLastNumber).toBe(6);
  });

  it("a failure on the main file writes the removed consumable lines back with their reference", async () => {
    const a = await addProduct(env.db, "A");
    const c = await addConsumable(env.cdb, "C");
    const groupId = await createStockMovementGroup(
      entry(
        [
          { product_id: c, is_consumable: true, quantity: 3 },
          { product_id: a, is_consumable: false, quantity: 2 },
        ],
        { reference_id: 31 },
      ),
    );
    const consumableBefore = await movementRows("consumable_stock_movements");
    const before = (await stockSnapshot(env)) as Record<string, unknown>;
    await injectFailure(env.db, "stock_movement_groups", "DELETE", "1");
    await expect(deleteStockMovementGroup(groupId)).rejects.toThrow("injected failure");
    expect(await movementRows("consumable_stock_movements")).toEqual(consumableBefore);
    expect({ ...((await stockSnapshot(env)) as Record<string, unknown>), consumableMovements: null }).toEqual({
      ...before,
      consumableMovements: null,
    });
  });
});

describe("listStockMovementsGrouped", () => {
  it("folds a group matched by one line into one row with the sum of all its lines", async () => {
    const a = await addProduct(env.db, "Vis");
    const b = await addProduct(env.db, "Écrou");
    const c = await addConsumable(env.cdb, "Colle");
    const loose = await addProduct(env.db, "Clou");
    const groupId = await createStockMovementGroup(
      entry([
        { product_id: a, is_consumable: false, quantity: 1 },
        { product_id: b, is_consumable: false, quantity: 2 },
        { product_id: c, is_consumable: true, quantity: 4 },
      ]),
    );
    const single = await createStockMovementGroup(
      entry([{ product_id: c, is_consumable: true, quantity: 6 }], { created_at: "2024-03-02T09:00:00" }),
    );
    await env.db.execute(
      "INSERT INTO stock_movements (product_id, type, quantity, source, created_at) VALUES (?, 'IN', 1, 'manual', '2024-03-03 09:00:00')",
      [loose],
    );
    await env.db.execute("UPDATE products SET stock = 1 WHERE id = ?", [loose]);

    expect(await listStockMovementsGrouped({ productName: "Vis" })).toMatchObject([
      { id: groupId, is_group: true, product_name: "ENT-00001", quantity: 7, line_count: 3, group_id: groupId },
    ]);
    const all = await listStockMovementsGrouped();
    expect(all.map((row) => [row.product_name, row.quantity, row.is_group ?? false])).toEqual([
      ["Clou", 1, false],
      ["Colle", 6, true],
      ["ENT-00001", 7, true],
    ]);
    expect(all[1].id).toBe(single);
    // Matched through its consumable line only, the group still sums every line.
    expect(await listStockMovementsGrouped({ productName: "Colle" })).toMatchObject([
      { id: single, is_group: true, product_name: "Colle", quantity: 6, line_count: 1 },
      { id: groupId, is_group: true, product_name: "ENT-00001", quantity: 7, line_count: 3 },
    ]);
    // A movement whose group is gone is listed on its own.
    await env.db.execute(
      "INSERT INTO stock_movements (product_id, type, quantity, source, created_at, group_id) VALUES (?, 'IN', 2, 'manual', '2024-03-04 09:00:00', 99)",
      [loose],
    );
    await env.db.execute("UPDATE products SET stock = 3 WHERE id = ?", [loose]);
    expect((await listStockMovementsGrouped({ productName: "Clou" })).map((row) => [row.quantity, row.is_group ?? false])).toEqual([
      [2, false],
      [1, false],
    ]);
  });
});
