// Test set-up for the stock services: one real host per test file, both database files created by
// initDatabase, and small writers of articles, warehouses and delivery notes.
import { startHost, type TestHost } from "../../../../tests/support/host";
import type { Executor } from "../../../data/database";
import { getConsumablesDatabase } from "../../../data/handles";
import { initDatabase } from "../../../data/init";

export interface StockTestEnv {
  host: TestHost;
  db: Executor;
  cdb: Executor;
}

export async function startStockHost(): Promise<StockTestEnv> {
  const host = await startHost();
  const db = await initDatabase();
  return { host, db, cdb: getConsumablesDatabase() };
}

/** Triggers made by tests to inject a failure are named with this prefix and dropped by the reset. */
export const FAILURE_TRIGGER = "test_inject_failure";

/** A trigger that aborts `event` on `table` when `condition` holds on NEW (or OLD for deletes). */
export async function injectFailure(
  db: Executor,
  table: string,
  event: "INSERT" | "UPDATE" | "DELETE",
  condition: string,
  suffix = "1",
): Promise<void> {
  await db.execute(
    `CREATE TRIGGER ${FAILURE_TRIGGER}_${suffix} BEFORE ${event} ON ${table} WHEN ${condition} ` +
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
    [],
  );
}

export async function dropFailureTriggers(db: Executor): Promise<void> {
  const triggers = await db.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?",
    [`${FAILURE_TRIGGER}%`],
  );
  for (const { name } of triggers) await db.execute(`DROP TRIGGER ${name}`, []);
}

export async function resetStockData({ db, cdb }: StockTestEnv): Promise<void> {
  await dropFailureTriggers(db);
  await dropFailureTriggers(cdb);
  for (const sql of ["DELETE FROM consumable_stock_movements", "DELETE FROM consumable_articles"]) {
    await cdb.execute(sql, []);
  }
  for (const sql of [
    "DELETE FROM stock_movements",
    "DELETE FROM stock_movement_groups",
    "DELETE FROM delivery_note_items",
    "DELETE FROM delivery_notes",
    "DELETE FROM clients",
    "DELETE FROM products",
    "DELETE FROM warehouses",
    "DROP TABLE IF EXISTS entree_stock_counter",
    "DROP TABLE IF EXISTS sortie_stock_counter",
    "UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'",
    "UPDATE company_settings SET value = 'simple' WHERE key = 'stock_mode'",
    "UPDATE company_settings SET value = '' WHERE key = 'default_warehouse_id'",
  ]) {
    await db.execute(sql, []);
  }
}

export async function setSetting(db: Executor, key: string, value: string): Promise<void> {
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [key, value],
  );
}

/** Advanced mode with `count` warehouses (named W1, W2, …); answers their ids. */
export async function useWarehouses(db: Executor, count: number): Promise<number[]> {
  await setSetting(db, "number_of_warehouses", String(count));
  const ids: number[] = [];
  for (let i = 1; i <= count; i++) {
    ids.push((await db.execute("INSERT INTO warehouses (name) VALUES (?)", [`W${i}`])).lastInsertId);
  }
  return ids;
}

export async function addProduct(
  db: Executor,
  name: string,
  options: { id?: number; barcode?: string | null; isService?: boolean; category?: string } = {},
): Promise<number> {
  const result = await db.execute(
    "INSERT INTO products (id, barcode, name, category, buy_price, sell_price, is_service) VALUES (?, ?, ?, ?, 1, 2, ?)",
    [options.id ?? null, options.barcode ?? null, name, options.category ?? null, options.isService ? 1 : 0],
  );
  return result.lastInsertId;
}

export async function addConsumable(
  cdb: Executor,
  name: string,
  options: { id?: number; barcode?: string | null } = {},
): Promise<number> {
  const result = await cdb.execute(
    "INSERT INTO consumable_articles (id, barcode, name, category, buy_price) VALUES (?, ?, ?, NULL, 1)",
    [options.id ?? null, options.barcode ?? null, name],
  );
  return result.lastInsertId;
}

export async function addDeliveryNote(
  db: Executor,
  lines: { productId: number; quantity: number }[],
  warehouseId: number | null,
): Promise<number> {
  const client = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Client', '')", []);
  const note = await db.execute(
    "INSERT INTO delivery_notes (document_number, client_id, date, status, warehouse_id) VALUES (?, ?, '2024-03-01', 'finalized', ?)",
    [`BL-${client.lastInsertId}`, client.lastInsertId, warehouseId],
  );
  for (const line of lines) {
    await db.execute("INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity) VALUES (?, ?, ?)", [
      note.lastInsertId,
      line.productId,
      line.quantity,
    ]);
  }
  return note.lastInsertId;
}

export async function stockOf(db: Executor, table: "products" | "consumable_articles", id: number): Promise<number> {
  const rows = await db.select<{ stock: number }>(`SELECT stock FROM ${table} WHERE id = ?`, [id]);
  return Number(rows[0]?.stock);
}

/** Everything the stock services write, in both files, for before/after comparisons. */
export async function stockSnapshot({ db, cdb }: StockTestEnv): Promise<unknown> {
  const counters = async (table: string) => {
    const exists = await db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", [table]);
    return exists.length ? await db.select(`SELECT * FROM ${table}`, []) : null;
  };
  return {
    movements: await db.select("SELECT * FROM stock_movements ORDER BY id", []),
    groups: await db.select("SELECT * FROM stock_movement_groups ORDER BY id", []),
    products: await db.select("SELECT id, stock FROM products ORDER BY id", []),
    warehouses: await db.select("SELECT * FROM warehouses ORDER BY id", []),
    notes: await db.select("SELECT id, warehouse_id FROM delivery_notes ORDER BY id", []),
    settings: await db.select("SELECT * FROM company_settings ORDER BY key", []),
    entries: await counters("entree_stock_counter"),
    exits: await counters("sortie_stock_counter"),
    consumableMovements: await cdb.select("SELECT * FROM consumable_stock_movements ORDER BY id", []),
    consumables: await cdb.select("SELECT id, stock FROM consumable_articles ORDER BY id", []),
  };
}
