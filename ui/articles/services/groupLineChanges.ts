// The changes of a stock document's lines in one ledger file, by the set: a fixed number of
// statements whatever the number of lines. The main file's changes run inside the caller's
// transaction; the consumables file cannot join it, so its changes run in a transaction of their
// own and record the one step that undoes them all, which the caller runs if its own transaction
// fails afterwards (see ./stockGroups.ts).
import type { Executor } from "../../data/database";
import {
  bookMovements,
  removeMovements,
  setMovementQuantities,
  type ArticleTable,
  type MovementSetRow,
  type MovementTable,
} from "./ledgerPrimitives";

export type RollbackStep = () => Promise<unknown>;

export interface LedgerFile {
  movements: MovementTable;
  articles: ArticleTable;
}

export const MAIN_LEDGER: LedgerFile = { movements: "stock_movements", articles: "products" };
export const CONSUMABLE_LEDGER: LedgerFile = { movements: "consumable_stock_movements", articles: "consumable_articles" };

/** What one operation changes on the lines of one file, written in this order. */
export interface LineChanges {
  /** The ids of the lines as they stand: every line the changes below name, and those the notes and stamp go to. */
  current: readonly number[];
  notes?: { value: string | null };
  stamp?: { created_at: string; warehouse_id: number | null };
  remove?: readonly number[];
  quantities?: readonly { id: number; quantity: number }[];
  /** New lines; their warehouse is kept only in the advanced mode. */
  add?: readonly MovementSetRow[];
}

/** The changes that remove the lines of the ids with their stock effect. */
export const removalOf = (ids: readonly number[]): LineChanges => ({ current: ids, remove: ids });

const IN_IDS = "id IN (SELECT value FROM json_each(?))";

const writesNothing = (changes: LineChanges) =>
  ((changes.notes === undefined && changes.stamp === undefined) || changes.current.length === 0) &&
  !changes.remove?.length &&
  !changes.quantities?.length &&
  !changes.add?.length;

/** Writes the changes through `tx`, a transaction of the file; answers the new lines' ids in order. */
export async function changeLines(file: LedgerFile, changes: LineChanges, advanced: boolean, tx: Executor): Promise<number[]> {
  const current = JSON.stringify(changes.current);
  if (changes.current.length > 0 && changes.notes) {
    await tx.execute(`UPDATE ${file.movements} SET notes = ? WHERE ${IN_IDS}`, [changes.notes.value, current]);
  }
  if (changes.current.length > 0 && changes.stamp) {
    await tx.execute(`UPDATE ${file.movements} SET created_at = ?, warehouse_id = ? WHERE ${IN_IDS}`, [
      changes.stamp.created_at,
      changes.stamp.warehouse_id,
      current,
    ]);
  }
  await removeMovements(file.movements, file.articles, changes.remove ?? [], tx);
  await setMovementQuantities(file.movements, file.articles, changes.quantities ?? [], tx);
  return bookMovements(file.movements, file.articles, changes.add ?? [], advanced, tx);
}

/** A movement as stored, read back so that an undo step can write it again exactly. */
type StoredMovement = MovementSetRow & { id: number; notes: string | null; created_at: string | null; warehouse_id: number | null };

const STORED_COLUMNS = "id, product_id, type, quantity, source, reference_id, warehouse_id, notes, created_at, group_id";

// Puts the lines back as `before` holds them, in the reverse order of `changeLines`: the new lines
// removed, the old quantities, the removed lines written back under their former ids, then the
// notes, time stamps and warehouses of the lines that stayed.
async function undoLineChanges(
  file: LedgerFile,
  before: readonly StoredMovement[],
  changes: LineChanges,
  added: readonly number[],
  tx: Executor,
): Promise<void> {
  const stored = new Map(before.map((row) => [Number(row.id), row]));
  await removeMovements(file.movements, file.articles, added, tx);
  const quantities = (changes.quantities ?? []).flatMap((change) => {
    const row = stored.get(change.id);
    return row ? [{ id: change.id, quantity: Number(row.quantity) }] : [];
  });
  await setMovementQuantities(file.movements, file.articles, quantities, tx);
  const removed = new Set(changes.remove ?? []);
  // Written back with the warehouse as stored: the mode may have changed since.
  await bookMovements(file.movements, file.articles, before.filter((row) => removed.has(Number(row.id))), true, tx);
  const kept = before.filter((row) => !removed.has(Number(row.id)));
  if ((changes.notes || changes.stamp) && kept.length > 0) {
    await tx.execute(
      `UPDATE ${file.movements} SET notes = o.notes, created_at = o.created_at, warehouse_id = o.warehouse_id FROM ` +
        "(SELECT json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS notes, " +
        "json_extract(value, '$[2]') AS created_at, json_extract(value, '$[3]') AS warehouse_id FROM json_each(?)) o " +
        `WHERE ${file.movements}.id = o.id`,
      [JSON.stringify(kept.map((row) => [row.id, row.notes, row.created_at, row.warehouse_id]))],
    );
  }
}

/**
 * Writes the changes of the consumable lines in one transaction of the consumables file (`cdb`) and
 * records on `undo` the one step that puts them back as they were, read first in the same
 * transaction. Nothing to write: no transaction and no step. Answers the new lines' ids in order.
 */
export async function changeConsumableLines(
  changes: LineChanges,
  advanced: boolean,
  cdb: Executor,
  undo: RollbackStep[],
): Promise<number[]> {
  if (writesNothing(changes)) return [];
  const { before, added } = await cdb.transaction(async (ctx) => {
    const read =
      changes.current.length === 0
        ? []
        : await ctx.select<StoredMovement>(`SELECT ${STORED_COLUMNS} FROM ${CONSUMABLE_LEDGER.movements} WHERE ${IN_IDS} ORDER BY id`, [
            JSON.stringify(changes.current),
          ]);
    return { before: read, added: await changeLines(CONSUMABLE_LEDGER, changes, advanced, ctx) };
  });
  undo.push(() => cdb.transaction((ctx) => undoLineChanges(CONSUMABLE_LEDGER, before, changes, added, ctx)));
  return added;
}
