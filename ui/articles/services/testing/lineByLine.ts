// The reference that the stock documents' set writes are measured against: the same documents booked
// one ledger call per line (`addStockMovement` / `addConsumableMovement` and their twins), the way
// the groups were written before they wrote by the set. Also the figures both are compared on, the
// seed they start from, and a counter of the bridge calls of saves in each file.
import type { Executor } from "../../../data/database";
import {
  addConsumableMovement,
  deleteConsumableMovement,
  updateConsumableMovementQuantity,
} from "../consumableLedger";
import { addStockMovement, deleteStockMovement, updateStockMovementQuantity } from "../stockLedger";
import { stockLineKey, validateStockGroupLines, type StockGroupLineInput, type ValidatedStockGroupLine } from "../stockGroups";
import type { StockMovementType } from "../types";
import { addConsumable, addProduct, resetStockData, setSetting, type StockTestEnv } from "./stockFixture";

/** What a group writes on each of its lines. */
export interface GroupHead {
  id: number;
  type: StockMovementType;
  source: string;
  notes: string | null;
  created_at: string;
  warehouse_id: number | null;
  reference_id: number | null;
}

const MOVEMENT_COLUMNS = "id, product_id, type, quantity, warehouse_id, created_at";

interface HeldLine {
  id: number;
  product_id: number;
  type: StockMovementType;
  quantity: number;
  warehouse_id: number | null;
  created_at: string;
  is_consumable: boolean;
}

async function heldLines(env: StockTestEnv, groupId: number): Promise<HeldLine[]> {
  const read = async (db: Executor, table: string, isConsumable: boolean) =>
    (await db.select<Omit<HeldLine, "is_consumable">>(`SELECT ${MOVEMENT_COLUMNS} FROM ${table} WHERE group_id = ? ORDER BY id`, [groupId])).map(
      (row) => ({ ...row, is_consumable: isConsumable }),
    );
  return [...(await read(env.db, "stock_movements", false)), ...(await read(env.cdb, "consumable_stock_movements", true))];
}

// One line of the group written by its own ledger call, under the group's fields.
const addLine = (env: StockTestEnv, head: GroupHead, line: ValidatedStockGroupLine, referenceId: number | null) => {
  const input = {
    product_id: line.product_id,
    type: head.type,
    quantity: line.quantity,
    source: head.source,
    notes: head.notes,
    created_at: head.created_at,
    warehouse_id: head.warehouse_id,
    group_id: head.id,
    reference_id: referenceId,
  };
  return line.is_consumable ? addConsumableMovement(input, env.cdb, env.db) : addStockMovement(input, env.db);
};

export const byLine = {
  /** The group's lines, merged as a group merges them, one movement call each. */
  async book(env: StockTestEnv, head: GroupHead, lines: StockGroupLineInput[]): Promise<void> {
    for (const line of await validateStockGroupLines(lines, env.db, env.cdb)) await addLine(env, head, line, head.reference_id);
  },

  /**
   * An edit line by line: the notes and then the stamp and warehouse of every line when they change,
   * removed lines, changed quantities, then new lines under the group's new notes, stamp and warehouse.
   */
  async edit(env: StockTestEnv, head: GroupHead, lines: StockGroupLineInput[], notesChanged: boolean, stampChanged: boolean): Promise<void> {
    const held = await heldLines(env, head.id);
    const wanted = new Map((await validateStockGroupLines(lines, env.db, env.cdb)).map((line) => [stockLineKey(line), line]));
    const sides = (isConsumable: boolean) =>
      isConsumable ? { db: env.cdb, table: "consumable_stock_movements" } : { db: env.db, table: "stock_movements" };
    if (notesChanged) {
      for (const isConsumable of [false, true]) {
        const { db, table } = sides(isConsumable);
        await db.execute(`UPDATE ${table} SET notes = ? WHERE group_id = ?`, [head.notes, head.id]);
      }
    }
    if (stampChanged) {
      for (const line of held) {
        const { db, table } = sides(line.is_consumable);
        await db.execute(`UPDATE ${table} SET created_at = ?, warehouse_id = ? WHERE id = ?`, [head.created_at, head.warehouse_id, line.id]);
      }
    }
    for (const line of held) {
      if (wanted.has(stockLineKey(line))) continue;
      if (line.is_consumable) await deleteConsumableMovement(line.id, env.cdb);
      else await deleteStockMovement(line.id, env.db);
    }
    for (const line of held) {
      const next = wanted.get(stockLineKey(line));
      if (!next || next.quantity === line.quantity) continue;
      if (line.is_consumable) await updateConsumableMovementQuantity(line.id, next.quantity, env.cdb);
      else await updateStockMovementQuantity(line.id, next.quantity, env.db);
    }
    const heldKeys = new Set(held.map(stockLineKey));
    for (const [key, line] of wanted) {
      if (!heldKeys.has(key)) await addLine(env, head, line, null);
    }
  },

  /** Every line of the group removed, one movement call each. */
  async remove(env: StockTestEnv, groupId: number): Promise<void> {
    for (const line of await heldLines(env, groupId)) {
      if (line.is_consumable) await deleteConsumableMovement(line.id, env.cdb);
      else await deleteStockMovement(line.id, env.db);
    }
  },
};

/**
 * The same articles, warehouses and opening stock on every call: products and consumables 1 to
 * `count` (the same ids in both files on purpose), in the advanced mode warehouses 1 ("W1", the
 * default) and 2 ("W2"). Opening stock: 10 of product 1 and consumable 1, in W1 when advanced;
 * no group yet.
 */
export async function seedLedgers(env: StockTestEnv, mode: "simple" | "advanced", count = 6): Promise<void> {
  await resetStockData(env);
  for (let id = 1; id <= count; id++) {
    await addProduct(env.db, `Produit ${id}`, { id });
    await addConsumable(env.cdb, `Consommable ${id}`, { id });
  }
  const warehouse = mode === "advanced" ? 1 : null;
  if (mode === "advanced") {
    await env.db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'W1'), (2, 'W2')", []);
    await setSetting(env.db, "number_of_warehouses", "2");
    await setSetting(env.db, "default_warehouse_id", "1");
  }
  // Group ids from 1 again, so that two runs from the seed give the same ids.
  await env.db.execute("DELETE FROM sqlite_sequence WHERE name = 'stock_movement_groups'", []);
  const opening = { product_id: 1, type: "IN" as const, quantity: 10, source: "manual", warehouse_id: warehouse, created_at: "2024-01-02T08:00:00" };
  await addStockMovement(opening, env.db);
  await addConsumableMovement(opening, env.cdb, env.db);
}

/**
 * What the bookings are compared on: the movements of both files in id order (every field but the
 * id), the stock of each article per warehouse from its movements, and the cached stocks.
 */
export async function ledgerFigures(env: StockTestEnv): Promise<unknown> {
  const sides = [
    { db: env.db, movements: "stock_movements", articles: "products" },
    { db: env.cdb, movements: "consumable_stock_movements", articles: "consumable_articles" },
  ];
  const figures: Record<string, unknown> = {};
  for (const side of sides) {
    figures[side.movements] = await side.db.select(
      `SELECT product_id, type, quantity, source, reference_id, warehouse_id, notes, created_at, group_id FROM ${side.movements} ORDER BY id`,
      [],
    );
    figures[`${side.movements} by warehouse`] = await side.db.select(
      "SELECT product_id, warehouse_id, SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END) AS stock " +
        `FROM ${side.movements} GROUP BY product_id, warehouse_id ORDER BY product_id, warehouse_id`,
      [],
    );
    figures[side.articles] = await side.db.select(`SELECT id, stock FROM ${side.articles} ORDER BY id`, []);
  }
  return figures;
}

/** An executor that adds to `count.calls` one per statement and two per transaction (its start and end), nested ones included. */
function countingExecutor(executor: Executor, count: { calls: number }): Executor {
  return {
    execute: (sql, params) => ((count.calls += 1), executor.execute(sql, params)),
    select: <T>(sql: string, params?: unknown[]) => ((count.calls += 1), executor.select<T>(sql, params)),
    transaction: (fn) => ((count.calls += 2), executor.transaction((tx) => fn(countingExecutor(tx, count)))),
  };
}

export type CallCounts = Record<string, { main: number; consumables: number }>;

/**
 * Counts the bridge calls of saves, per file: `measure` runs a save with counting executors of both
 * files and records its counts under the label in `counted`.
 */
export function callCounter(env: StockTestEnv) {
  const main = { calls: 0 };
  const consumables = { calls: 0 };
  const [db, cdb] = [countingExecutor(env.db, main), countingExecutor(env.cdb, consumables)];
  const counted: CallCounts = {};
  const measure = async <T>(label: string, save: (db: Executor, cdb: Executor) => Promise<T>): Promise<T> => {
    [main.calls, consumables.calls] = [0, 0];
    const answer = await save(db, cdb);
    counted[label] = { main: main.calls, consumables: consumables.calls };
    return answer;
  };
  return { counted, measure };
}
