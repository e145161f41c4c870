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
 * Makes the table hold exactly `count` warehouses named by position, in the main file only, through
 * `tx` (the caller's transaction). Removing a warehouse detaches the article movements and delivery
 * notes that name it. Answers the ids removed, whose consumable movements the caller detaches in the
 * other file once its transaction has committed (`detachConsumableWarehouses`).
 */
export async function syncWarehousesIn(count: number, names: string[] | undefined, tx: Executor): Promise<number[]> {
  const wanted = Math.max(0, Math.trunc(Number(count) || 0));
  const existing = await listWarehouses(tx);
  const removedIds: number[] = [];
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
    for (const warehouse of existing.slice(wanted)) {
      await tx.execute("UPDATE stock_movements SET warehouse_id = NULL WHERE warehouse_id = ?", [warehouse.id]);
      await tx.execute("UPDATE delivery_notes SET warehouse_id = NULL WHERE warehouse_id = ?", [warehouse.id]);
      await tx.execute("DELETE FROM warehouses WHERE id = ?", [warehouse.id]);
      removedIds.push(warehouse.id);
    }
    const defaultId = await getDefaultWarehouseId(tx);
    if (defaultId !== null) {
      const remaining = existing.slice(0, wanted);
      if (remaining.length === 0) await storeDefaultWarehouse("", tx);
      else if (!remaining.some((w) => w.id === defaultId)) await setDefaultWarehouseId(remaining[0].id, tx);
    }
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
  return removedIds;
}

/**
 * Clears the warehouse of the consumable movements that name one of `ids` (warehouses already
 * removed from the main file). Run only after the removal has committed, so a rollback there never
 * leaves the other file changed; ids are never given again, so movements missed here count in no
 * warehouse either way.
 */
export async function detachConsumableWarehouses(ids: number[], cdb: Executor = getConsumablesDatabase()): Promise<void> {
  if (ids.length === 0) return;
  await cdb.transaction(async (ctx) => {
    for (const slice of idSlices(ids)) {
      await ctx.execute(
        `UPDATE consumable_stock_movements SET warehouse_id = NULL WHERE warehouse_id IN (${placeholders(slice.length)})`,
        slice,
      );
    }
  });
}

/** `syncWarehousesIn` in a transaction of its own, then the consumable movements of the removed ids. */
export async function syncWarehouses(
  count: number,
  names?: string[],
  db: Executor = getDatabase(),
  consumablesDb?: Executor,
): Promise<void> {
  const removed = await db.transaction((tx) => syncWarehousesIn(count, names, tx));
  await detachConsumableWarehouses(removed, consumablesDb);
}
