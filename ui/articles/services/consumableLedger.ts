// Stock ledger of the consumable articles, in the consumables file: the twins of the article ledger.
// Each write runs in one transaction on the consumables file; the stock mode, the warehouses and the
// supplier invoices are read from the main file (`main`, default the main handle).
import type { Executor } from "../../data/database";
import type { SqlCondition } from "../../data/listQuery";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { bookMovements, movementInsert, removeMovement, setMovementQuantity, type MovementSetRow } from "./ledgerPrimitives";
import { idSlices, movementOrderSql, movementSliceSql, placeholders, signedQuantity, sortMovementRows } from "./movementRows";
import { isAdvancedStockMode, listWarehouses, warehouseNames } from "./stockMode";
import type { MovementSlice, StockMovementFilters, StockMovementInput, StockMovementRow, WarehouseStockRow } from "./types";

/** One movement and its signed change of the cached stock, through `tx` (a consumables transaction). */
async function writeConsumableMovement(tx: Executor, input: StockMovementInput, advanced: boolean): Promise<number> {
  const insert = movementInsert("consumable_stock_movements", input, advanced);
  const result = await tx.execute(insert.sql, insert.values);
  await tx.execute("UPDATE consumable_articles SET stock = stock + ? WHERE id = ?", [
    signedQuantity(input.type, input.quantity),
    input.product_id,
  ]);
  return result.lastInsertId;
}

/** Signed sum of an article's movements, in one warehouse when `warehouseId` is given. */
async function consumableLedgerStock(db: Executor, articleId: number, warehouseId: number | null): Promise<number> {
  const rows = await db.select<{ stock: number }>(
    "SELECT COALESCE(SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END), 0) AS stock " +
      "FROM consumable_stock_movements WHERE product_id = ?" +
      (warehouseId !== null ? " AND warehouse_id = ?" : ""),
    warehouseId !== null ? [articleId, warehouseId] : [articleId],
  );
  return Number(rows[0]?.stock ?? 0);
}

// The stock mode lives in the main file and is read before the consumables file is held: an
// operation on both files takes the main file first, never while it holds the consumables file.

export async function addConsumableMovement(
  input: StockMovementInput,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<number> {
  const advanced = await isAdvancedStockMode(main);
  return db.transaction((tx) => writeConsumableMovement(tx, input, advanced));
}

/** The twin of `addStockMovements` (./stockLedger.ts): the movements by the set, in one consumables transaction. */
export async function addConsumableMovements(
  inputs: readonly MovementSetRow[],
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<number[]> {
  if (inputs.length === 0) return [];
  const advanced = await isAdvancedStockMode(main);
  return db.transaction((tx) => bookMovements("consumable_stock_movements", "consumable_articles", inputs, advanced, tx));
}

export async function getConsumableStock(
  articleId: number,
  warehouseId?: number | null,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<number> {
  const byWarehouse = warehouseId !== undefined && warehouseId !== null && (await isAdvancedStockMode(main));
  return consumableLedgerStock(db, articleId, byWarehouse ? warehouseId : null);
}

export async function getConsumableStockByWarehouse(
  articleId: number,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<WarehouseStockRow[]> {
  const sums = await db.select<{ warehouse_id: number | null; stock: number }>(
    "SELECT warehouse_id, SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END) AS stock " +
      "FROM consumable_stock_movements WHERE product_id = ? GROUP BY warehouse_id",
    [articleId],
  );
  const byWarehouse = new Map(sums.map((row) => [row.warehouse_id, Number(row.stock)]));
  return (await listWarehouses(main)).map((w) => ({
    warehouse_id: w.id,
    warehouse_name: w.name,
    stock: byWarehouse.get(w.id) ?? 0,
  }));
}

/**
 * Brings the ledger (of the warehouse, in the advanced mode) to the counted quantity; the stock read
 * and the correction run in one transaction, so two corrections at once write the difference once.
 */
export async function correctConsumableStock(
  articleId: number,
  targetQuantity: number,
  warehouseId?: number | null,
  createdAt?: string | null,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<void> {
  const advanced = await isAdvancedStockMode(main);
  const warehouse = advanced ? (warehouseId ?? null) : null;
  await db.transaction(async (tx) => {
    const difference = Number(targetQuantity) - (await consumableLedgerStock(tx, articleId, warehouse));
    if (difference === 0) return;
    await writeConsumableMovement(
      tx,
      {
        product_id: articleId,
        type: difference > 0 ? "IN" : "OUT",
        quantity: Math.abs(difference),
        source: "correction",
        warehouse_id: warehouseId ?? null,
        created_at: createdAt ?? null,
      },
      advanced,
    );
  });
}

const CONSUMABLE_MOVEMENTS_FROM = "FROM consumable_stock_movements sm JOIN consumable_articles p ON p.id = sm.product_id";

// The consumable movements under the filters, latest first; the slice narrows them further and may
// cap their number.
export async function listConsumableMovements(
  filters?: StockMovementFilters,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
  slice: MovementSlice = {},
): Promise<StockMovementRow[]> {
  const { where, values } = movementSliceSql(filters, await isAdvancedStockMode(main), slice);
  const rows = await db.select<StockMovementRow>(
    "SELECT sm.id, sm.product_id, p.name AS product_name, p.category AS product_category, sm.type, sm.quantity, " +
      "sm.warehouse_id, sm.source, sm.reference_id, sm.created_at, sm.notes, sm.group_id " +
      CONSUMABLE_MOVEMENTS_FROM +
      where +
      movementOrderSql(slice, values),
    values,
  );
  if (rows.length === 0) return rows;
  const names = await warehouseNames(main);
  const invoiceIds = [
    ...new Set(
      rows
        .filter((row) => row.source === "facture_fournisseur" && row.reference_id !== null)
        .map((row) => row.reference_id as number),
    ),
  ];
  const invoiceNumbers = new Map<number, string>();
  for (const slice of idSlices(invoiceIds)) {
    const found = await main.select<{ id: number; document_number: string }>(
      `SELECT id, document_number FROM supplier_invoices WHERE id IN (${placeholders(slice.length)})`,
      slice,
    );
    for (const invoice of found) invoiceNumbers.set(invoice.id, invoice.document_number);
  }
  return sortMovementRows(
    rows.map((row) => ({
      ...row,
      warehouse_name: row.warehouse_id === null ? null : (names.get(row.warehouse_id) ?? null),
      source_document_number:
        row.source === "facture_fournisseur" && row.reference_id !== null
          ? (invoiceNumbers.get(row.reference_id) ?? null)
          : null,
      is_consumable: true,
    })),
  );
}

/** The twin of `selectProductMovementColumns` (./stockLedger.ts) over the consumable movements. */
export async function selectConsumableMovementColumns<T>(
  filters: StockMovementFilters | undefined,
  advanced: boolean,
  slice: MovementSlice,
  columns: string,
  tail: SqlCondition = { sql: "", params: [] },
  db: Executor = getConsumablesDatabase(),
): Promise<T[]> {
  const { where, values } = movementSliceSql(filters, advanced, slice);
  return db.select<T>(`SELECT ${columns} ${CONSUMABLE_MOVEMENTS_FROM}${where}${tail.sql}`, [...values, ...tail.params]);
}

export async function updateConsumableMovementQuantity(
  movementId: number,
  quantity: number,
  db: Executor = getConsumablesDatabase(),
): Promise<void> {
  await setMovementQuantity("consumable_stock_movements", "consumable_articles", movementId, quantity, db);
}

export async function deleteConsumableMovement(movementId: number, db: Executor = getConsumablesDatabase()): Promise<void> {
  await removeMovement("consumable_stock_movements", "consumable_articles", movementId, db);
}
