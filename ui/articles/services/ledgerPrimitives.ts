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
  id?: number,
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
  // An undo step writes a removed row back under its former id.
  if (id !== undefined) {
    columns.push("id");
    values.push(id);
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

