// What a failing or interrupted migration leaves behind.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Executor } from "../database";
import { freshStart, removeHome } from "../testing/dataLayer";

let layer: Awaited<ReturnType<typeof freshStart>> | undefined;
afterEach(async () => {
  await layer?.host.stop();
  removeHome(layer?.host.home);
  layer = undefined;
  vi.restoreAllMocks();
});

const OLD_PRODUCTS = [
  `CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, barcode TEXT UNIQUE, name TEXT NOT NULL,
     category TEXT, buy_price REAL NOT NULL, sell_price REAL NOT NULL, stock_quantity INTEGER NOT NULL DEFAULT 0, stock REAL)`,
  "INSERT INTO products (id, barcode, name, buy_price, sell_price, stock) VALUES (1, 'A-1', 'Vis', 1, 2, 5), (4, 'A-4', 'Clou', 1, 3, 6)",
];

const productsState = (db: Executor) =>
  Promise.all([
    db.select("SELECT id, barcode, name, sell_price, stock FROM products ORDER BY id"),
    db.select('SELECT "notnull" AS nn FROM pragma_table_info(\'products\') WHERE name = \'sell_price\''),
    db.select("SELECT name FROM sqlite_master WHERE name LIKE '%\\_\\_%' ESCAPE '\\'"),
  ]);

describe("a failing migration step", () => {
  it("that stops rejects the start with the bridge's text, with foreign keys on and nothing half-done", async () => {
    layer = await freshStart();
    // An allocation table too old to copy: it has no amount.
    await layer.main.execute("CREATE TABLE avance_allocations (id INTEGER PRIMARY KEY AUTOINCREMENT, avance_reglement_id INTEGER NOT NULL, invoice_id INTEGER)");
    await layer.main.execute("INSERT INTO avance_allocations (avance_reglement_id, invoice_id) VALUES (1, 1)");

    await expect(layer.initDatabase()).rejects.toThrow(/no such column: l\.amount/);
    const db = layer.handles.getDatabase();
    expect(await db.select("PRAGMA foreign_keys")).toEqual([{ foreign_keys: 1 }]);
    expect(await db.select("SELECT * FROM avance_allocations")).toEqual([{ id: 1, avance_reglement_id: 1, invoice_id: 1 }]);
    expect(await db.select("SELECT name FROM sqlite_master WHERE name IN ('avance_allocations_legacy', 'manual_releve_entries')")).toEqual([]);
    // The handle stays set and a later call answers it without running the steps again.
    await expect(layer.initDatabase()).resolves.toBe(db);
  });

  it("that is only logged lets the start go on and leaves the old table as it was", async () => {
    layer = await freshStart();
    for (const sql of OLD_PRODUCTS) await layer.main.execute(sql);
    // A stock left empty by an old version cannot go into the NOT NULL column of the new shape.
    await layer.main.execute("UPDATE products SET stock = NULL WHERE id = 4");
    const error = vi.spyOn(console, "error");

    const db = await layer.initDatabase();
    expect(error).toHaveBeenCalledWith("Migration sell_price nullable failed:", expect.stringMatching(/NOT NULL constraint failed/));
    expect(await productsState(db)).toEqual([
      [
        { id: 1, barcode: "A-1", name: "Vis", sell_price: 2, stock: 5 },
        { id: 4, barcode: "A-4", name: "Clou", sell_price: 3, stock: null },
      ],
      [{ nn: 1 }],
      [],
    ]);
    expect(await db.select("PRAGMA foreign_keys")).toEqual([{ foreign_keys: 1 }]);
    expect(layer.handles.getConsumablesDatabase()).toBeDefined();
  });
});

// Passes every statement on to `db`; once a statement matching `pattern` has run, kills the host.
function killAfter(db: Executor, pattern: RegExp, kill: () => void): Executor {
  return {
    async execute(sql, params) {
      const result = await db.execute(sql, params);
      if (pattern.test(sql)) {
        kill();
        throw new Error("host killed");
      }
      return result;
    },
    select: (sql, params) => db.select(sql, params),
    transaction: (fn) => db.transaction((tx) => fn(killAfter(tx, pattern, kill))),
  };
}

describe("a rebuild interrupted half-way", () => {
  it("leaves the table and its rows intact, and the next start completes it", async () => {
    layer = await freshStart();
    for (const sql of OLD_PRODUCTS) await layer.main.execute(sql);
    const { migrateNullableSellPrice } = await import("./steps");
    const host = layer.host;
    const exited = new Promise((resolve) => host.process.once("exit", resolve));
    vi.spyOn(console, "error").mockImplementation(() => undefined); // the failed rollback is logged

    // Killed right after the old table was dropped, before the copy took its name.
    await expect(migrateNullableSellPrice(killAfter(layer.main, /^DROP TABLE products$/, () => host.process.kill("SIGKILL")))).rejects.toBeDefined();
    await exited;

    layer = await freshStart(host.home);
    expect(await productsState(layer.main)).toEqual([
      [
        { id: 1, barcode: "A-1", name: "Vis", sell_price: 2, stock: 5 },
        { id: 4, barcode: "A-4", name: "Clou", sell_price: 3, stock: 6 },
      ],
      [{ nn: 1 }],
      [],
    ]);
    const db = await layer.initDatabase();
    const [rows, notNull, leftovers] = await productsState(db);
    expect(rows).toEqual([
      { id: 1, barcode: "A-1", name: "Vis", sell_price: 2, stock: 5 },
      { id: 4, barcode: "A-4", name: "Clou", sell_price: 3, stock: 6 },
    ]);
    expect([notNull, leftovers]).toEqual([[{ nn: 0 }], []]);
  });
});
