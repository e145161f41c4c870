// Stock mode (simple or multi-warehouse), the warehouses table and the default warehouse setting.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { idSlices, placeholders } from "./movementRows";
import type { StockModeInfo, Warehouse } from "./types";

/** Leading decimal integer of a text ("12abc" reads 12), or null when it does not start with one. */
function leadingInteger(text: unknown): number | null {
  if (typeof text === "number") return Number.isInteger(text) ? text : Math.trunc(text);
  if (typeof text !== "string") return null;
  const match = /^\s*([+-]?\d+)/.exec(text);
  return match ? Number.parseInt(match[1], 10) : null;
}

export async function getStockMode(db: Executor = getDatabase()): Promise<StockModeInfo> {
  const rows = await db.select<{ key: string; value: string }>(
    "SELECT key, value FROM company_settings WHERE key IN ('stock_mode', 'number_of_warehouses')",
    [],
  );
  const stored = rows.find((row) => row.key === "number_of_warehouses")?.value;
  const numberOfWarehouses = leadingInteger(stored === undefined || stored === "" ? "0" : stored) ?? 0;
  return { mode: numberOfWarehouses > 0 ? "advanced" : "simple", numberOfWarehouses };
}

export async function isAdvancedStockMode(db: Executor = getDatabase()): Promise<boolean> {
  return (await getStockMode(db)).mode === "advanced";
}

export async function getDefaultWarehouseId(db: Executor = getDatabase()): Promise<number | null> {
  const rows = await db.select<{ value: string }>(
    "SELECT value FROM company_settings WHERE key = 'default_warehouse_id'",
    [],
  );
  return rows.length === 0 ? null : leadingInteger(rows[0].value);
}

async function storeDefaultWarehouse(value: string, db: Executor): Promise<void> {
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES ('default_warehouse_id', ?) " +
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [value],
  );
}

export async function setDefaultWarehouseId(warehouseId: number, db: Executor = getDatabase()): Promise<void> {
  await storeDefaultWarehouse(String(warehouseId), db);
}

export async function listWarehouses(db: Executor = getDatabase()): Promise<Warehouse[]> {
  return db.select<Warehouse>("SELECT * FROM warehouses ORDER BY id ASC", []);
}

/** Map from warehouse id to name, read once per call of a list. */
export async function warehouseNames(db: Executor = getDatabase()): Promise<Map<number, string>> {
  return new Map((await listWarehouses(db)).map((w) => [w.id, w.name]));
}

/**
 * Makes the table hold exactly `count` warehouses named by position. Removing a warehouse detaches
 * everything that names it (article movements, delivery notes, then consumable movements in the
 * other file) so no row is left pointing at a warehouse that no longer exists. The main file changes
 * in one transaction; the consumable movements are detached inside it, last, and put back if the
 * main file's commit fails.
 */
export async function syncWarehouses(
  count: number,
  names?: string[],
  db: Executor = getDatabase(),
  consumablesDb?: Executor,
): Promise<void> {
  const wanted = Math.max(0, Math.trunc(Number(count) || 0));
  const detachedConsumables: { id: number; warehouse_id: number }[] = [];
  let cdb: Executor | undefined = consumablesDb;
  try {
    await db.transaction(async (tx) => {
      const existing = await listWarehouses(tx);
      if (wanted > existing.length) {
        for (let i = existing.length; i < wanted; i++) {
          const given = names?.[i];
          const name = typeof given === "string" && given !== "" ? given : `Entrepôt ${i + 1}`;
          await tx.execute("INSERT INTO warehouses (name) VALUES (?)", [name]);
        }
        if ((await getDefaultWarehouseId(tx)) === null) {
          const first = (await listWarehouses(tx))[0];
          if (first) await setDefaultWarehouseId(first.id, tx);
        }
      } else if (wanted < existing.length) {
        const surplus = existing.slice(wanted);
        for (const warehouse of surplus) {
          await tx.execute("UPDATE stock_movements SET warehouse_id = NULL WHERE warehouse_id = ?", [warehouse.id]);
          await tx.execute("UPDATE delivery_notes SET warehouse_id = NULL WHERE warehouse_id = ?", [warehouse.id]);
          await tx.execute("DELETE FROM warehouses WHERE id = ?", [warehouse.id]);
        }
        const defaultId = await getDefaultWarehouseId(tx);
        if (defaultId !== null) {
          const remaining = existing.slice(0, wanted);
          if (remaining.length === 0) await storeDefaultWarehouse("", tx);
          else if (!remaining.some((w) => w.id === defaultId)) await setDefaultWarehouseId(remaining[0].id, tx);
        }
        cdb ??= getConsumablesDatabase();
        const removedIds = surplus.map((w) => w.id);
        await cdb.transaction(async (ctx) => {
          for (const slice of idSlices(removedIds)) {
            const marks = placeholders(slice.length);
            detachedConsumables.push(
              ...(await ctx.select<{ id: number; warehouse_id: number }>(
                `SELECT id, warehouse_id FROM consumable_stock_movements WHERE warehouse_id IN (${marks})`,
                slice,
              )),
            );
            await ctx.execute(
              `UPDATE consumable_stock_movements SET warehouse_id = NULL WHERE warehouse_id IN (${marks})`,
              slice,
            );
          }
        });
      }
      if (names) {
        for (const [i, row] of (await listWarehouses(tx)).entries()) {
          if (i >= names.length) break;
          const name = names[i];
          if (typeof name === "string" && name !== "" && name !== row.name) {
            await tx.execute("UPDATE warehouses SET name = ? WHERE id = ?", [name, row.id]);
          }
        }
      }
    });
  } catch (error) {
    if (cdb && detachedConsumables.length > 0) {
      for (const row of detachedConsumables) {
        try {
          await cdb.execute("UPDATE consumable_stock_movements SET warehouse_id = ? WHERE id = ?", [
            row.warehouse_id,
            row.id,
          ]);
        } catch (undoError) {
          console.error("Failed to restore a consumable movement's warehouse:", undoError);
        }
      }
    }
    throw error;
  }
}
