// Ledger invariants that every stock test checks after it ran: the cached stock of every product and
// consumable equals Σ IN − Σ OUT of its movements, and no movement or delivery note names a warehouse
// that does not exist.
import type { Executor } from "../../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../../data/handles";

const TOLERANCE = 1e-9;

const CACHED_VERSUS_LEDGER = (articles: string, movements: string) =>
  `SELECT a.id, a.stock, COALESCE(SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END), 0) AS ledger ` +
  `FROM ${articles} a LEFT JOIN ${movements} m ON m.product_id = a.id GROUP BY a.id, a.stock`;

export async function findStockInvariantViolations(
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<string[]> {
  const problems: string[] = [];
  const sides = [
    { label: "product", db, articles: "products", movements: "stock_movements" },
    { label: "consumable", db: cdb, articles: "consumable_articles", movements: "consumable_stock_movements" },
  ];
  const warehouses = new Set(
    (await db.select<{ id: number }>("SELECT id FROM warehouses", [])).map((row) => Number(row.id)),
  );
  for (const side of sides) {
    for (const row of await side.db.select<{ id: number; stock: number; ledger: number }>(
      CACHED_VERSUS_LEDGER(side.articles, side.movements),
      [],
    )) {
      if (Math.abs(Number(row.stock) - Number(row.ledger)) > TOLERANCE) {
        problems.push(`${side.label} ${row.id}: cached stock ${row.stock} but movements sum to ${row.ledger}`);
      }
    }
    for (const row of await side.db.select<{ id: number; product_id: number }>(
      `SELECT m.id, m.product_id FROM ${side.movements} m LEFT JOIN ${side.articles} a ON a.id = m.product_id WHERE a.id IS NULL`,
      [],
    )) {
      problems.push(`${side.label} movement ${row.id} names missing article ${row.product_id}`);
    }
    for (const row of await side.db.select<{ id: number; warehouse_id: number }>(
      `SELECT id, warehouse_id FROM ${side.movements} WHERE warehouse_id IS NOT NULL`,
      [],
    )) {
      if (!warehouses.has(Number(row.warehouse_id))) {
        problems.push(`${side.label} movement ${row.id} names missing warehouse ${row.warehouse_id}`);
      }
    }
  }
  for (const row of await db.select<{ id: number; warehouse_id: number }>(
    "SELECT id, warehouse_id FROM delivery_notes WHERE warehouse_id IS NOT NULL",
    [],
  )) {
    if (!warehouses.has(Number(row.warehouse_id))) {
      problems.push(`delivery note ${row.id} names missing warehouse ${row.warehouse_id}`);
    }
  }
  return problems;
}

/** Throws with every violation listed; call it after each test that touches stock. */
export async function assertStockInvariants(
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  const problems = await findStockInvariantViolations(db, cdb);
  if (problems.length > 0) throw new Error(`Stock invariants broken:\n${problems.join("\n")}`);
}
