// Statements shared by the two ledgers (articles in the main file, consumables in the other): the
// movement insert, and the quantity change and removal of one movement with its stock effect, each
// in one transaction on the file it writes.
import type { Executor } from "../../data/database";
import { signedQuantity } from "./movementRows";
import type { StockMovementInput } from "./types";

export type MovementTable = "stock_movements" | "consumable_stock_movements";
export type ArticleTable = "products" | "consumable_articles";

/** Columns and values of one movement insert; shared by both ledgers. */
export function movementInsert(
  table: MovementTable,
  input: StockMovementInput,
  advanced: boolean,
): { sql: string; values: unknown[] } {
  const columns = ["product_id", "type", "quantity", "source", "reference_id", "warehouse_id", "notes"];
  const values: unknown[] = [
    input.product_id,
    input.type,
    input.quantity,
    input.source,
    input.reference_id ?? null,
    advanced ? (input.warehouse_id ?? null) : null,
    input.notes ?? null,
  ];
  if (input.created_at) {
    columns.push("created_at");
    values.push(input.created_at);
  }
  if (input.group_id !== undefined && input.group_id !== null) {
    columns.push("group_id");
    values.push(input.group_id);
  }
  return {
    sql: `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    values,
  };
}

async function readMovement(
  table: MovementTable,
  movementId: number,
  db: Executor,
): Promise<{ product_id: number; type: string; quantity: number }> {
  const rows = await db.select<{ product_id: number; type: string; quantity: number }>(
    `SELECT product_id, type, quantity FROM ${table} WHERE id = ?`,
    [movementId],
  );
  if (rows.length === 0) throw new Error(`Mouvement #${movementId} introuvable.`);
  return rows[0];
}

/** Quantity change of one movement with its stock effect; shared by both ledgers. */
export async function setMovementQuantity(
  table: MovementTable,
  articles: ArticleTable,
  movementId: number,
  quantity: number,
  db: Executor,
): Promise<void> {
  await db.transaction(async (tx) => {
    const old = await readMovement(table, movementId, tx);
    await tx.execute(`UPDATE ${table} SET quantity = ? WHERE id = ?`, [quantity, movementId]);
    await tx.execute(`UPDATE ${articles} SET stock = stock + ? WHERE id = ?`, [
      signedQuantity(old.type, quantity) - signedQuantity(old.type, old.quantity),
      old.product_id,
    ]);
  });
}

/** Removal of one movement with its stock effect; shared by both ledgers. */
export async function removeMovement(
  table: MovementTable,
  articles: ArticleTable,
  movementId: number,
  db: Executor,
): Promise<void> {
  await db.transaction(async (tx) => {
    const old = await readMovement(table, movementId, tx);
    await tx.execute(`DELETE FROM ${table} WHERE id = ?`, [movementId]);
    await tx.execute(`UPDATE ${articles} SET stock = stock - ? WHERE id = ?`, [
      signedQuantity(old.type, old.quantity),
      old.product_id,
    ]);
  });
}


/** One movement of a set, as `bookMovements` writes it; `id` only for a row written back under its former id. */
export type MovementSetRow = StockMovementInput & { id?: number };

// Each article's signed change over the rows, in the rows' order, as [article id, change] pairs.
function stockChanges(rows: readonly { product_id: number; type: string; quantity: number }[]): [number, number][] {
  const changes = new Map<number, number>();
  for (const row of rows) {
    const id = Number(row.product_id);
    changes.set(id, (changes.get(id) ?? 0) + signedQuantity(row.type, row.quantity));
  }
  return [...changes];
}

// Adds each article's change to its cached stock, in one statement whatever the number of articles.
async function applyStockChanges(articles: ArticleTable, changes: [number, number][], tx: Executor): Promise<void> {
  if (changes.length === 0) return;
  await tx.execute(
    `UPDATE ${articles} SET stock = stock + c.change FROM ` +
      "(SELECT json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS change FROM json_each(?)) c " +
      `WHERE ${articles}.id = c.id`,
    [JSON.stringify(changes)],
  );
}

/**
 * Writes the movements in the given order, each with the columns `movementInsert` gives one (the
 * warehouse only in the advanced mode, the column default for a missing `created_at`), and adds
 * their signed sum per article to the cached stock: two statements however many rows, to run inside
 * one transaction of the file (`tx`). Answers the new ids in the rows' order.
 */
export async function bookMovements(
  table: MovementTable,
  articles: ArticleTable,
  rows: readonly MovementSetRow[],
  advanced: boolean,
  tx: Executor,
): Promise<number[]> {
  if (rows.length === 0) return [];
  const values = rows.map((row) => [
    row.id ?? null,
    row.product_id,
    row.type,
    row.quantity,
    row.source,
    row.reference_id ?? null,
    advanced ? (row.warehouse_id ?? null) : null,
    row.notes ?? null,
    row.created_at ? row.created_at : null,
    row.group_id ?? null,
  ]);
  const field = (at: number) => `json_extract(value, '$[${at}]')`;
  // A NULL id takes the next one; the rows are read in list order, so the new ids follow it.
  const inserted = await tx.execute(
    `INSERT INTO ${table} (id, product_id, type, quantity, source, reference_id, warehouse_id, notes, created_at, group_id) ` +
      `SELECT ${field(0)}, ${field(1)}, ${field(2)}, ${field(3)}, ${field(4)}, ${field(5)}, ${field(6)}, ${field(7)}, ` +
      `COALESCE(${field(8)}, CURRENT_TIMESTAMP), ${field(9)} FROM json_each(?) ORDER BY key`,
    [JSON.stringify(values)],
  );
  if (inserted.rowsAffected !== rows.length) throw new Error("Les mouvements de stock n'ont pas tous été enregistrés.");
  await applyStockChanges(articles, stockChanges(rows), tx);
  // One statement inserts its rows one after another, each under the next id unless it names one.
  const first = inserted.lastInsertId - rows.length + 1;
  return rows.map((row, at) => row.id ?? first + at);
}

/** Removes the movements of the ids with their stock effect: two statements, inside one transaction of the file. */
export async function removeMovements(
  table: MovementTable,
  articles: ArticleTable,
  ids: readonly number[],
  tx: Executor,
): Promise<void> {
  if (ids.length === 0) return;
  const list = JSON.stringify(ids);
  await tx.execute(
    `UPDATE ${articles} SET stock = stock - m.change FROM ` +
      `(SELECT product_id, SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END) AS change FROM ${table} ` +
      "WHERE id IN (SELECT value FROM json_each(?)) GROUP BY product_id) m " +
      `WHERE ${articles}.id = m.product_id`,
    [list],
  );
  await tx.execute(`DELETE FROM ${table} WHERE id IN (SELECT value FROM json_each(?))`, [list]);
}

/** Sets the quantities of movements (id → quantity) with their stock effect: two statements, inside one transaction of the file. */
export async function setMovementQuantities(
  table: MovementTable,
  articles: ArticleTable,
  changes: readonly { id: number; quantity: number }[],
  tx: Executor,
): Promise<void> {
  if (changes.length === 0) return;
  const list = JSON.stringify(changes.map((change) => [change.id, change.quantity]));
  const wanted = "(SELECT json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS quantity FROM json_each(?))";
  await tx.execute(
    `UPDATE ${articles} SET stock = stock + m.change FROM ` +
      "(SELECT sm.product_id, SUM(CASE WHEN sm.type = 'IN' THEN w.quantity - sm.quantity ELSE sm.quantity - w.quantity END) AS change " +
      `FROM ${table} sm JOIN ${wanted} w ON w.id = sm.id GROUP BY sm.product_id) m ` +
      `WHERE ${articles}.id = m.product_id`,
    [list],
  );
  await tx.execute(`UPDATE ${table} SET quantity = w.quantity FROM ${wanted} w WHERE ${table}.id = w.id`, [list]);
}
