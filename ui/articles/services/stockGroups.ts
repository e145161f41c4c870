// Stock movement groups: numbered entry (ENT) and exit (SOR) documents whose lines are movements of
// both ledgers. The main file's writes of one operation run in one transaction; the consumables file
// cannot join it, so every consumable write records the step that undoes it, and a failure runs those
// steps last first before the main transaction's rollback reaches the caller. Lines are written by
// the set, a fixed number of statements per file whatever their number (./groupLineChanges.ts).
// What a creation stopped before its main commit leaves in the consumables file is removed at the
// next start or creation (`tidyInterruptedStockSaves`).
//
// A caller that writes a group inside its own main-file transaction passes that transaction's `tx`
// as `db` and its own undo list as `callerUndo`: once the group succeeded, the undo steps of its
// consumable writes are appended there, so that the caller can run them (`withGroupTransaction`)
// when its transaction fails after the group. Those steps touch only the consumables file.
import type { Executor } from "../../data/database";
import { nextStockDocumentNumber, releaseStockDocumentNumber } from "../../data/counters";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { listConsumableMovements } from "./consumableLedger";
import {
  changeConsumableLines,
  changeLines,
  CONSUMABLE_LEDGER,
  MAIN_LEDGER,
  removalOf,
  type LineChanges,
  type RollbackStep,
} from "./groupLineChanges";
import { removeMovements, type MovementSetRow } from "./ledgerPrimitives";
import { restampMovementDate } from "./movementTimestamp";
import { idSlices, placeholders, sortMovementRows } from "./movementRows";
import { listProductMovements, productMovementGroupIds } from "./stockLedger";
import { isAdvancedStockMode, warehouseNames } from "./stockMode";
import type { StockMovementFilters, StockMovementRow, StockMovementSource, StockMovementType } from "./types";

export type { RollbackStep } from "./groupLineChanges";

export type StockDocumentKind = "ENT" | "SOR";

export interface StockGroupLineInput {
  product_id: number;
  is_consumable: boolean;
  quantity: number | string;
}

export interface ValidatedStockGroupLine {
  product_id: number;
  is_consumable: boolean;
  quantity: number;
  name: string;
}

export interface StockGroupInput {
  type: StockMovementType;
  source: StockMovementSource | string;
  notes?: string | null;
  created_at: string;
  warehouse_id?: number | null;
  reference_id?: number | null;
  lines: StockGroupLineInput[];
}

export interface StockGroupLine {
  id: number;
  group_id: number;
  product_id: number;
  type: StockMovementType;
  quantity: number;
  warehouse_id: number | null;
  name: string;
  barcode: string;
  unite: string | null;
  is_consumable: boolean;
  /** The document the line belongs to, when it names one. */
  reference_id: number | null;
  created_at: string | null;
}

export interface StockMovementGroupView {
  id: number;
  type: StockMovementType;
  source: string;
  notes: string | null;
  created_at: string;
  number: string;
  doc_number: number;
  warehouse_id: number | null;
  warehouse_name: string | null;
  lines: StockGroupLine[];
}

export interface StockGroupUpdateOptions {
  date?: string;
  notes?: string | null;
  warehouse_id?: number | null;
}

interface GroupRow {
  id: number;
  type: StockMovementType;
  doc_number: number | null;
  source: string | null;
  notes: string | null;
  created_at: string;
}

export const stockDocumentKind = (type: StockMovementType): StockDocumentKind => (type === "IN" ? "ENT" : "SOR");

export function formatStockGroupNumber(type: StockMovementType, number: number): string {
  return `${stockDocumentKind(type)}-${String(number).padStart(5, "0")}`;
}

export function stockLineKey(line: { product_id: number; is_consumable: boolean }): string {
  return `${line.is_consumable ? "c" : "r"}-${line.product_id}`;
}

const trimmedOrNull = (text: string | null | undefined) => {
  const value = (text ?? "").trim();
  return value === "" ? null : value;
};

/** Runs the recorded undo steps last first; a failing step is logged and the others still run. */
export async function runRollbackSteps(steps: RollbackStep[]): Promise<void> {
  for (let i = steps.length - 1; i >= 0; i--) {
    try {
      await steps[i]();
    } catch (error) {
      console.error("Stock group rollback step failed:", error);
    }
  }
}

// The name of every article the lines name, keyed by `stockLineKey`: one read per file.
async function stockLineArticleNames(
  lines: readonly { product_id: number; is_consumable: boolean }[],
  db: Executor,
  cdb: Executor,
): Promise<Map<string, string>> {
  const names = new Map<string, string>();
  for (const [isConsumable, executor, table] of [
    [false, db, "products"],
    [true, cdb, "consumable_articles"],
  ] as const) {
    const ids = lines.filter((line) => line.is_consumable === isConsumable).map((line) => Number(line.product_id));
    if (ids.length === 0) continue;
    const rows = await executor.select<{ id: number; name: string }>(
      `SELECT id, name FROM ${table} WHERE id IN (SELECT value FROM json_each(?))`,
      [JSON.stringify(ids)],
    );
    for (const row of rows) names.set(stockLineKey({ product_id: Number(row.id), is_consumable: isConsumable }), row.name);
  }
  return names;
}

export async function validateStockGroupLines(
  lines: StockGroupLineInput[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<ValidatedStockGroupLine[]> {
  const merged = new Map<string, { product_id: number; is_consumable: boolean; quantity: number }>();
  for (const line of lines ?? []) {
    const key = stockLineKey({ product_id: line.product_id, is_consumable: Boolean(line.is_consumable) });
    const existing = merged.get(key);
    if (existing) existing.quantity += Number(line.quantity);
    else
      merged.set(key, {
        product_id: line.product_id,
        is_consumable: Boolean(line.is_consumable),
        quantity: Number(line.quantity),
      });
  }
  if (merged.size === 0) throw new Error("Ajoutez au moins un article au mouvement.");
  const names = await stockLineArticleNames([...merged.values()], db, cdb);
  const notes: string[] = [];
  const kept: ValidatedStockGroupLine[] = [];
  for (const [key, line] of merged) {
    const name = names.get(key);
    if (name === undefined) notes.push(`Article #${line.product_id} introuvable.`);
    else if (!Number.isFinite(line.quantity) || line.quantity <= 0) notes.push(`${name} : la quantité doit être supérieure à 0.`);
    else kept.push({ ...line, name });
  }
  if (notes.length > 0) throw new Error(notes.join("\n"));
  return kept;
}

// The lines of each file: the article lines, then the consumable lines, each in the given order.
function byFile<T extends { is_consumable: boolean }>(lines: readonly T[]): [T[], T[]] {
  return [lines.filter((line) => !line.is_consumable), lines.filter((line) => line.is_consumable)];
}

/**
 * Runs `work` in one transaction of the main file, handing it a list on which it records the undo
 * steps of its consumable writes. On failure the main file rolls back and the steps run, last first,
 * after the rollback. On success the steps are handed on to `callerUndo` when one is given (the
 * caller's own transaction may still fail), else dropped.
 */
export async function withGroupTransaction<T>(
  db: Executor,
  work: (tx: Executor, consumableUndo: RollbackStep[]) => Promise<T>,
  callerUndo?: RollbackStep[],
): Promise<T> {
  const consumableUndo: RollbackStep[] = [];
  try {
    const answer = await db.transaction((tx) => work(tx, consumableUndo));
    callerUndo?.push(...consumableUndo);
    return answer;
  } catch (error) {
    await runRollbackSteps(consumableUndo);
    throw error;
  }
}

// The consumable lines under a group id above every id the main file has given out, read through
// `db` (the main file) and `cdb`.
async function linesOfUnsavedGroups(db: Executor, cdb: Executor): Promise<{ id: number }[]> {
  const [given] = await db.select<{ top: number }>(
    "SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'stock_movement_groups'), 0), " +
      "COALESCE((SELECT MAX(id) FROM stock_movement_groups), 0)) AS top",
  );
  return cdb.select<{ id: number }>("SELECT id FROM consumable_stock_movements WHERE group_id > ? ORDER BY id", [
    Number(given?.top ?? 0),
  ]);
}

/**
 * Removes the consumable lines that creations interrupted before their main-file commit left: lines
 * under a group id above every id the main file has given out, which only a creation that never
 * committed can have written. Read through `tx`, a write transaction of the main file, so that no
 * creation is half-way meanwhile (one holds the main file from its group row to its commit); their
 * stock effect is reversed with them. Answers how many it removed.
 */
async function removeInterruptedLines(tx: Executor, cdb: Executor): Promise<number> {
  const lines = await linesOfUnsavedGroups(tx, cdb);
  if (lines.length > 0) {
    const ids = lines.map((line) => Number(line.id));
    await cdb.transaction((ctx) => removeMovements(CONSUMABLE_LEDGER.movements, CONSUMABLE_LEDGER.articles, ids, ctx));
    console.warn(`[stock] removed ${lines.length} consumable line(s) of a stock document whose save was interrupted`);
  }
  return lines.length;
}

/**
 * What an interrupted creation left, removed at start; see `removeInterruptedLines`. A first look
 * outside any transaction finds nothing in the usual case (a creation half-way in another program
 * can only make it see lines that are not left over), so the main file is held only when there may
 * be something to remove.
 */
export async function tidyInterruptedStockSaves(
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<number> {
  if ((await linesOfUnsavedGroups(db, cdb)).length === 0) return 0;
  return db.transaction((tx) => removeInterruptedLines(tx, cdb));
}

/**
 * Creates a numbered group and its lines. The number, the group row and the article lines are
 * written in one transaction of the main file; the consumables file cannot join it and commits its
 * lines in one transaction of its own, under the group's id, just before the main commit, with the
 * step that removes them recorded. A failure rolls the main file back (the number is given back
 * with it) and undoes the consumable lines. A program that stops before the main commit leaves no
 * group and no number used, only consumable lines under an id the main file never gave out: every
 * creation first removes such lines, before its group can take that id, and so does the start
 * (`tidyInterruptedStockSaves`).
 */
export async function createStockMovementGroup(
  input: StockGroupInput,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<number> {
  const lines = await validateStockGroupLines(input.lines, db, cdb);
  const kind = stockDocumentKind(input.type);
  const notes = trimmedOrNull(input.notes);
  return withGroupTransaction(
    db,
    async (tx, undo) => {
      await removeInterruptedLines(tx, cdb);
      const number = await nextStockDocumentNumber(kind, tx);
      const inserted = await tx.execute(
        "INSERT INTO stock_movement_groups (type, doc_number, source, notes, created_at) VALUES (?, ?, ?, ?, ?)",
        [input.type, number, input.source, notes, input.created_at],
      );
      const groupId = inserted.lastInsertId;
      const advanced = await isAdvancedStockMode(tx);
      const movement = (line: ValidatedStockGroupLine): MovementSetRow => ({
        product_id: line.product_id,
        type: input.type,
        quantity: line.quantity,
        source: input.source,
        notes,
        created_at: input.created_at,
        warehouse_id: input.warehouse_id ?? null,
        group_id: groupId,
        reference_id: input.reference_id ?? null,
      });
      const [articles, consumables] = byFile(lines);
      await changeLines(MAIN_LEDGER, { current: [], add: articles.map(movement) }, advanced, tx);
      await changeConsumableLines({ current: [], add: consumables.map(movement) }, advanced, cdb, undo);
      return groupId;
    },
    callerUndo,
  );
}

interface LineRow {
  id: number;
  group_id: number;
  product_id: number;
  type: StockMovementType;
  quantity: number;
  warehouse_id: number | null;
  reference_id: number | null;
  created_at: string | null;
  name: string | null;
  barcode: string | null;
  unite: string | null;
}

const LINE_COLUMNS =
  "sm.id, sm.group_id, sm.product_id, sm.type, sm.quantity, sm.warehouse_id, sm.reference_id, sm.created_at, " +
  "p.name AS name, p.barcode AS barcode, p.unite AS unite";

function toLine(row: LineRow, isConsumable: boolean): StockGroupLine {
  return {
    id: row.id,
    group_id: row.group_id,
    product_id: row.product_id,
    type: row.type,
    quantity: Number(row.quantity),
    warehouse_id: row.warehouse_id ?? null,
    name: row.name ?? `Article #${row.product_id}`,
    barcode: row.barcode ?? "",
    unite: row.unite ?? null,
    is_consumable: isConsumable,
    reference_id: row.reference_id ?? null,
    created_at: row.created_at ?? null,
  };
}

/** Lines of several groups, 400 group ids per query; per slice the main lines come first. */
export async function loadStockGroupLines(
  groupIds: number[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<StockGroupLine[]> {
  const lines: StockGroupLine[] = [];
  for (const slice of idSlices(groupIds)) {
    const marks = placeholders(slice.length);
    const main = await db.select<LineRow>(
      `SELECT ${LINE_COLUMNS} FROM stock_movements sm LEFT JOIN products p ON p.id = sm.product_id ` +
        `WHERE sm.group_id IN (${marks}) ORDER BY sm.id ASC`,
      slice,
    );
    const consumables = await cdb.select<LineRow>(
      `SELECT ${LINE_COLUMNS} FROM consumable_stock_movements sm LEFT JOIN consumable_articles p ON p.id = sm.product_id ` +
        `WHERE sm.group_id IN (${marks}) ORDER BY sm.id ASC`,
      slice,
    );
    for (const row of main) lines.push(toLine(row, false));
    for (const row of consumables) lines.push(toLine(row, true));
  }
  return lines;
}

function buildView(group: GroupRow, lines: StockGroupLine[], names: Map<number, string>): StockMovementGroupView {
  const number = group.doc_number ?? group.id;
  const warehouseId = lines.find((line) => line.warehouse_id !== null)?.warehouse_id ?? null;
  const ordered = [...lines.filter((l) => !l.is_consumable), ...lines.filter((l) => l.is_consumable)];
  return {
    id: group.id,
    type: group.type,
    source: group.source ?? "",
    notes: group.notes ?? null,
    created_at: group.created_at,
    number: formatStockGroupNumber(group.type, number),
    doc_number: number,
    warehouse_id: warehouseId,
    warehouse_name: warehouseId === null ? null : (names.get(warehouseId) ?? null),
    lines: ordered,
  };
}

export async function getStockMovementGroup(
  groupId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<StockMovementGroupView | null> {
  const rows = await db.select<GroupRow>(
    "SELECT id, type, doc_number, source, notes, created_at FROM stock_movement_groups WHERE id = ?",
    [groupId],
  );
  if (rows.length === 0) return null;
  const lines = await loadStockGroupLines([groupId], db, cdb);
  return buildView(rows[0], lines, await warehouseNames(db));
}

interface GroupTotals {
  group_id: number;
  line_count: number;
  quantity: number;
  first_product_id: number;
  first_name: string | null;
  warehouse_id: number | null;
}

// Per group among the ids (a JSON list) of one file: its line count and quantity, its first line's
// article (by line id) and the warehouse of its first line that has one. Two set queries, whatever
// the number of groups.
function groupTotalsSql(movements: string, articles: string): string {
  const inGroups = "group_id IN (SELECT value FROM json_each(?))";
  return (
    "SELECT t.group_id, t.line_count, t.quantity, t.first_product_id, p.name AS first_name, w.warehouse_id " +
    // With one min() among the aggregates, the bare product_id is that of the line with the smallest id.
    `FROM (SELECT group_id, COUNT(*) AS line_count, SUM(quantity) AS quantity, MIN(id) AS first_id, product_id AS first_product_id ` +
    `FROM ${movements} WHERE ${inGroups} GROUP BY group_id) t ` +
    `LEFT JOIN ${articles} p ON p.id = t.first_product_id ` +
    `LEFT JOIN (SELECT group_id, MIN(id) AS first_id, warehouse_id FROM ${movements} ` +
    `WHERE warehouse_id IS NOT NULL AND ${inGroups} GROUP BY group_id) w ON w.group_id = t.group_id`
  );
}

async function readGroupTotals(db: Executor, movements: string, articles: string, ids: string): Promise<Map<number, GroupTotals>> {
  const rows = await db.select<GroupTotals>(groupTotalsSql(movements, articles), [ids, ids]);
  return new Map(rows.map((row) => [row.group_id, row]));
}

// The movements of a group that exists are folded into its row; the others are listed one by one.
export const IN_KNOWN_GROUP = "sm.group_id IN (SELECT id FROM stock_movement_groups)";

/** A group row as the grouped history reads it, with its supplier invoice's number. */
export type HistoryGroupRow = GroupRow & { supplier_invoice_number: string | null };

/** The group columns of the history, on groups aliased g. */
export const HISTORY_GROUP_SELECT =
  "SELECT g.id, g.type, g.doc_number, g.source, g.notes, g.created_at, si.document_number AS supplier_invoice_number " +
  "FROM stock_movement_groups g LEFT JOIN supplier_invoices si ON si.id = g.supplier_invoice_id";

/**
 * Each group folded into one row that sums all of its lines (of both files), in the order given;
 * a group without any line is left out. The totals come in two set queries, whatever the number
 * of groups.
 */
export async function foldStockGroups(
  found: HistoryGroupRow[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<StockMovementRow[]> {
  if (found.length === 0) return [];
  const ids = JSON.stringify(found.map((group) => group.id));
  const mainTotals = await readGroupTotals(db, "stock_movements", "products", ids);
  const consumableTotals = await readGroupTotals(cdb, "consumable_stock_movements", "consumable_articles", ids);
  const names = await warehouseNames(db);
  const result: StockMovementRow[] = [];
  for (const group of found) {
    const main = mainTotals.get(group.id);
    const consumable = consumableTotals.get(group.id);
    if (!main && !consumable) continue;
    // Article lines come before consumable lines, as in the group's view.
    const first = main ?? consumable!;
    const lineCount = Number(main?.line_count ?? 0) + Number(consumable?.line_count ?? 0);
    const warehouseId = main?.warehouse_id ?? consumable?.warehouse_id ?? null;
    const number = formatStockGroupNumber(group.type, group.doc_number ?? group.id);
    result.push({
      id: group.id,
      product_id: first.first_product_id,
      product_name: lineCount === 1 ? (first.first_name ?? `Article #${first.first_product_id}`) : number,
      product_category: null,
      type: group.type,
      quantity: Number(main?.quantity ?? 0) + Number(consumable?.quantity ?? 0),
      warehouse_id: warehouseId,
      warehouse_name: warehouseId === null ? null : (names.get(warehouseId) ?? null),
      source: group.source,
      reference_id: null,
      source_document_number: group.supplier_invoice_number ?? null,
      created_at: group.created_at,
      notes: group.notes,
      group_id: group.id,
      is_group: true,
      line_count: lineCount,
    });
  }
  return result;
}

/**
 * Both ledgers' movements under the filters, each group that one of them belongs to folded into
 * one row that sums all of the group's lines. Folded article movements are not read one by one:
 * their group ids, the groups and the per-group totals come in a fixed number of queries,
 * whatever the number of groups.
 */
export async function listStockMovementsGrouped(
  filters?: StockMovementFilters,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<StockMovementRow[]> {
  const loose = await listProductMovements(filters, db, { where: `(sm.group_id IS NULL OR NOT ${IN_KNOWN_GROUP})` });
  const consumables = await listConsumableMovements(filters, cdb, db);
  const groupIds = new Set(await productMovementGroupIds(filters, { where: IN_KNOWN_GROUP }, db));
  for (const row of consumables) if (row.group_id !== null && row.group_id !== undefined) groupIds.add(row.group_id);
  if (groupIds.size === 0) return sortMovementRows([...loose, ...consumables]);

  const found = await db.select<HistoryGroupRow>(`${HISTORY_GROUP_SELECT} WHERE g.id IN (SELECT value FROM json_each(?))`, [
    JSON.stringify([...groupIds]),
  ]);
  const groups = new Set(found.map((group) => group.id));
  return sortMovementRows([
    ...loose,
    ...consumables.filter((row) => row.group_id === null || row.group_id === undefined || !groups.has(row.group_id)),
    ...(await foldStockGroups(found, db, cdb)),
  ]);
}

/**
 * Brings the group's notes, date, warehouse and lines to the given ones: on the article lines in the
 * main file's transaction, on the consumable lines in one transaction of the consumables file with
 * its undo step recorded. The group is read inside the main transaction, so a second save of the
 * same edit finds it made and writes nothing.
 */
export async function updateStockMovementGroup(
  groupId: number,
  newLines: StockGroupLineInput[],
  options: StockGroupUpdateOptions = {},
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<void> {
  await withGroupTransaction(db, async (tx, undo) => {
    const group = await getStockMovementGroup(groupId, tx, cdb);
    if (!group) throw new Error("Mouvement introuvable.");
    const lines = await validateStockGroupLines(newLines, tx, cdb);
    const current = new Set(group.lines.map(stockLineKey));
    const wanted = new Map(lines.map((line) => [stockLineKey(line), line]));

    const advanced = await isAdvancedStockMode(tx);
    const targetWarehouse = advanced
      ? "warehouse_id" in options && options.warehouse_id !== undefined
        ? options.warehouse_id
        : group.warehouse_id
      : null;
    const stamp = options.date ? restampMovementDate(group.created_at, options.date) : group.created_at;
    const warehouseChanged = advanced && group.lines.some((line) => line.warehouse_id !== targetWarehouse);
    const dateOrWarehouseChanged = stamp !== group.created_at || warehouseChanged;
    const notes = options.notes === undefined ? group.notes : trimmedOrNull(options.notes);

    if (notes !== group.notes) await tx.execute("UPDATE stock_movement_groups SET notes = ? WHERE id = ?", [notes, groupId]);
    if (dateOrWarehouseChanged) await tx.execute("UPDATE stock_movement_groups SET created_at = ? WHERE id = ?", [stamp, groupId]);

    const changesOf = (held: StockGroupLine[], given: ValidatedStockGroupLine[]): LineChanges => ({
      current: held.map((line) => line.id),
      notes: notes !== group.notes ? { value: notes } : undefined,
      stamp: dateOrWarehouseChanged ? { created_at: stamp, warehouse_id: targetWarehouse } : undefined,
      remove: held.filter((line) => !wanted.has(stockLineKey(line))).map((line) => line.id),
      quantities: held.flatMap((line) => {
        const next = wanted.get(stockLineKey(line));
        return next && next.quantity !== line.quantity ? [{ id: line.id, quantity: next.quantity }] : [];
      }),
      add: given
        .filter((line) => !current.has(stockLineKey(line)))
        .map((line) => ({
          product_id: line.product_id,
          type: group.type,
          quantity: line.quantity,
          source: group.source,
          notes,
          created_at: stamp,
          warehouse_id: targetWarehouse,
          group_id: groupId,
          reference_id: null,
        })),
    });
    const [heldArticles, heldConsumables] = byFile(group.lines);
    const [givenArticles, givenConsumables] = byFile(lines);
    await changeLines(MAIN_LEDGER, changesOf(heldArticles, givenArticles), advanced, tx);
    await changeConsumableLines(changesOf(heldConsumables, givenConsumables), advanced, cdb, undo);
  }, callerUndo);
}

/**
 * Removes the group's lines with their stock effect, then its row, and gives its number back when
 * it is the last one drawn. Read inside the main transaction, so a second click finds no group.
 */
export async function deleteStockMovementGroup(
  groupId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
  callerUndo?: RollbackStep[],
): Promise<void> {
  await withGroupTransaction(db, async (tx, undo) => {
    const group = await getStockMovementGroup(groupId, tx, cdb);
    if (!group) throw new Error("Mouvement introuvable.");
    const [articles, consumables] = byFile(group.lines);
    await changeLines(MAIN_LEDGER, removalOf(articles.map((line) => line.id)), false, tx);
    await changeConsumableLines(removalOf(consumables.map((line) => line.id)), false, cdb, undo);
    await tx.execute("DELETE FROM stock_movement_groups WHERE id = ?", [groupId]);
    await releaseStockDocumentNumber(stockDocumentKind(group.type), group.doc_number, tx);
  }, callerUndo);
}
