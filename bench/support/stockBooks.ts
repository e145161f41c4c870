// The starting books of the stock saves' benchmarks (bench/stockSaves.ts, bench/orderDelivery.ts),
// written in SQL so that every version of the services meets the same rows: in the simple stock
// mode, one client, one supplier, 2N articles (every tenth a service, every third of the others with
// a single unit in stock), 2N consumables, their opening stock as movements, and one confirmed sales
// order of N lines that the stock cannot cover. Also the copy of every table that puts the books back
// as they were before each save, and the rows a save leaves in both ledgers.
// Used from this tree and from the reference's copy of the bench (bench/support/stockSaveRuns.ts).
import { ensureStockCounterTable, resyncSalesDocumentCounters } from "../../ui/data/counters";
import type { Executor } from "../../ui/data/database";

export const CLIENT_ID = 1;
export const SUPPLIER_ID = 1;
export const ORDER_ID = 1;
export const ORDER_NUMBER = "BC-00001";
export const CONSUMABLE_BASE = 1000; // consumable n has id 1000 + n, above every article id
export const BOOKS_DAY = "2024-03-01";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const isService = (n: number) => n % 10 === 0;
export const articlePrice = (n: number) => 10 + (n % 7);
export const orderedQuantity = (n: number) => 2 + (n % 4);

export interface StockBooks {
  lines: number;
  products: number[]; // 1 … 2N, services included
  stockArticles: number[]; // the articles that are not services
  consumables: number[];
}

function booksOf(lines: number): StockBooks {
  const products = Array.from({ length: 2 * lines }, (_, at) => at + 1);
  return {
    lines,
    products,
    stockArticles: products.filter((n) => !isService(n)),
    consumables: products.map((n) => CONSUMABLE_BASE + n),
  };
}

export async function seedStockBooks(lines: number, db: Executor, cdb: Executor): Promise<StockBooks> {
  const count = 2 * lines;
  await db.execute("UPDATE company_settings SET value = 'false' WHERE key = 'app_password_enabled'");
  await db.execute("INSERT INTO clients (id, societe, nom) VALUES (?, 'Société Banc', 'Gérant')", [CLIENT_ID]);
  await db.execute("INSERT INTO fournisseurs (id, societe) VALUES (?, 'Fournisseur Banc')", [SUPPLIER_ID]);
  await db.execute(
    `${SERIES} INSERT INTO products (id, name, buy_price, sell_price, is_service) ` +
      "SELECT n, 'Article ' || n, 4, 10 + n % 7, CASE WHEN n % 10 = 0 THEN 1 ELSE 0 END FROM seq",
    [count],
  );
  await db.execute(
    `${SERIES} INSERT INTO stock_movements (product_id, type, quantity, source, notes, created_at) ` +
      "SELECT n, 'IN', CASE WHEN n % 3 = 0 THEN 1 ELSE 50 END, 'manual', 'Stock initial', '2024-01-02T08:00:00' FROM seq WHERE n % 10 != 0",
    [count],
  );
  await db.execute(
    "UPDATE products SET stock = (SELECT COALESCE(SUM(quantity), 0) FROM stock_movements m WHERE m.product_id = products.id)",
  );
  await cdb.execute(`${SERIES} INSERT INTO consumable_articles (id, name, buy_price) SELECT ? + n, 'Consommable ' || n, 2 FROM seq`, [
    count,
    CONSUMABLE_BASE,
  ]);
  await cdb.execute(
    `${SERIES} INSERT INTO consumable_stock_movements (product_id, type, quantity, source, notes, created_at) ` +
      "SELECT ? + n, 'IN', 40, 'manual', 'Stock initial', '2024-01-02T08:00:00' FROM seq",
    [count, CONSUMABLE_BASE],
  );
  await cdb.execute(
    "UPDATE consumable_articles SET stock = (SELECT COALESCE(SUM(quantity), 0) FROM consumable_stock_movements m WHERE m.product_id = consumable_articles.id)",
  );
  await db.execute(
    "INSERT INTO sales_orders (id, document_number, client_id, date, status, total_amount) VALUES (?, ?, ?, '2024-02-01', 'confirmed', 0)",
    [ORDER_ID, ORDER_NUMBER, CLIENT_ID],
  );
  await db.execute(
    `${SERIES} INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total, tva_rate) ` +
      "SELECT ?, n, 2 + n % 4, 10 + n % 7, (2 + n % 4) * (10 + n % 7), 19 FROM seq",
    [lines, ORDER_ID],
  );
  await db.execute(
    "UPDATE sales_orders SET total_amount = (SELECT ROUND(SUM(total) * 1.19, 3) FROM sales_order_items WHERE sales_order_id = ?) WHERE id = ?",
    [ORDER_ID, ORDER_ID],
  );
  await resyncSalesDocumentCounters(db);
  for (const kind of ["ENT", "SOR"] as const) await ensureStockCounterTable(kind, db);
  return booksOf(lines);
}

// The advanced stock mode, two warehouses, the first the default one.
export async function switchToTwoWarehouses(db: Executor): Promise<void> {
  await db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'Dépôt Nord'), (2, 'Dépôt Sud')");
  for (const [key, value] of [["number_of_warehouses", "2"], ["default_warehouse_id", "1"]]) {
    await db.execute("INSERT INTO company_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", [key, value]);
  }
}

// ---- Keeping the books and putting them back -----------------------------------------------------

const KEPT = "bench_kept_";

const SEQUENCES = "sqlite_sequence";

// The file's tables and its id sequences, the copies left out; names read from the file itself,
// quoted where used.
async function tablesOf(db: Executor): Promise<string[]> {
  const rows = await db.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND (name NOT LIKE 'sqlite_%' OR name = ?) AND substr(name, 1, ?) != ? ORDER BY name",
    [SEQUENCES, KEPT.length, KEPT],
  );
  return rows.map((row) => row.name);
}

const quoted = (name: string) => `"${name.replaceAll('"', '""')}"`;

// A copy of every table of the file as it stands, its id sequences included.
export async function keepBooks(db: Executor): Promise<void> {
  for (const table of await tablesOf(db)) {
    await db.execute(`DROP TABLE IF EXISTS ${quoted(KEPT + table)}`);
    await db.execute(`CREATE TABLE ${quoted(KEPT + table)} AS SELECT * FROM ${quoted(table)}`);
  }
}

// Every table back to its kept copy, in one transaction (the keys checked at its end); a table made
// since is left empty. The sequences go last: the rows put back move them on.
export async function restoreBooks(db: Executor): Promise<void> {
  await db.transaction(async (tx) => {
    await tx.execute("PRAGMA defer_foreign_keys = ON");
    const tables = await tablesOf(tx);
    const kept = new Set((await tx.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'")).map((row) => row.name));
    const ordered = [...tables.filter((table) => table !== SEQUENCES), ...tables.filter((table) => table === SEQUENCES)];
    for (const table of ordered) await tx.execute(`DELETE FROM ${quoted(table)}`);
    for (const table of ordered) {
      if (table === SEQUENCES) await tx.execute(`DELETE FROM ${SEQUENCES}`);
      if (kept.has(KEPT + table)) await tx.execute(`INSERT INTO ${quoted(table)} SELECT * FROM ${quoted(KEPT + table)}`);
    }
  });
}

// ---- What a save leaves --------------------------------------------------------------------------

const MOVEMENT_COLUMNS = "product_id, type, quantity, source, reference_id, warehouse_id, notes, group_id";
const SIGNED = "SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END)";

export interface LedgerRows {
  movements: string[]; // every field but the id and the time stamp, in a fixed order
  byWarehouse: unknown[]; // article, warehouse, stock
  stocks: unknown[]; // article, the stock kept on it
}

async function ledgerRows(db: Executor, movements: "stock_movements" | "consumable_stock_movements", articles: "products" | "consumable_articles"): Promise<LedgerRows> {
  const rows = await db.select(`SELECT ${MOVEMENT_COLUMNS} FROM ${movements}`);
  return {
    movements: rows.map((row) => JSON.stringify(row)).sort(),
    byWarehouse: await db.select(`SELECT product_id, warehouse_id, ${SIGNED} AS stock FROM ${movements} GROUP BY product_id, warehouse_id ORDER BY product_id, warehouse_id`),
    stocks: await db.select(`SELECT id, stock FROM ${articles} ORDER BY id`),
  };
}

export async function stockRows(db: Executor, cdb: Executor): Promise<{ articles: LedgerRows; consumables: LedgerRows }> {
  return {
    articles: await ledgerRows(db, "stock_movements", "products"),
    consumables: await ledgerRows(cdb, "consumable_stock_movements", "consumable_articles"),
  };
}
