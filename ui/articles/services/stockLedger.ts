// Stock ledger of the sales articles: one stock_movements row per change, and the same signed change
// applied to the cached products.stock in the same transaction, so the two never disagree.
import type { Executor } from "../../data/database";
import type { SqlCondition } from "../../data/listQuery";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { listConsumableMovements } from "./consumableLedger";
import { bookMovements, movementInsert, removeMovement, setMovementQuantity, type MovementSetRow } from "./ledgerPrimitives";
import { movementOrderSql, movementSliceSql, signedQuantity, sortMovementRows } from "./movementRows";
import { isAdvancedStockMode } from "./stockMode";
import type { MovementSlice, StockMovementFilters, StockMovementInput, StockMovementRow, WarehouseStockRow } from "./types";

export async function addStockMovement(input: StockMovementInput, db: Executor = getDatabase()): Promise<number> {
  return db.transaction(async (tx) => {
    const advanced = await isAdvancedStockMode(tx);
    const insert = movementInsert("stock_movements", input, advanced);
    const result = await tx.execute(insert.sql, insert.values);
    await tx.execute("UPDATE products SET stock = stock + ? WHERE id = ?", [
      signedQuantity(input.type, input.quantity),
      input.product_id,
    ]);
    return result.lastInsertId;
  });
}

/**
 * The movements of a document's lines, in the given order, each as `addStockMovement` writes one, and
 * their stock effect: one transaction of three statements (the mode, the rows, the cached stocks)
 * however many lines. Answers the new ids in order.
 */
export async function addStockMovements(inputs: readonly MovementSetRow[], db: Executor = getDatabase()): Promise<number[]> {
  if (inputs.length === 0) return [];
  return db.transaction(async (tx) => bookMovements("stock_movements", "products", inputs, await isAdvancedStockMode(tx), tx));
}

const SIGNED_SUM = "COALESCE(SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END), 0)";

/**
 * The stock of the article that the SQL `article` names (a column or a "?"), from its movements:
 * a scalar subquery, with a "?" of the warehouse after the article's when `inWarehouse`. What
 * `getProductStock` answers for one article, for many articles in one read.
 */
export function productStockSql(article: string, inWarehouse: boolean): string {
  return `(SELECT ${SIGNED_SUM} FROM stock_movements WHERE product_id = ${article}${inWarehouse ? " AND warehouse_id = ?" : ""})`;
}

export async function getProductStock(
  productId: number,
  warehouseId?: number | null,
  db: Executor = getDatabase(),
): Promise<number> {
  const byWarehouse = warehouseId !== undefined && warehouseId !== null && (await isAdvancedStockMode(db));
  const rows = await db.select<{ stock: number }>(
    `SELECT ${productStockSql("?", byWarehouse)} AS stock`,
    byWarehouse ? [productId, warehouseId] : [productId],
  );
  return Number(rows[0]?.stock ?? 0);
}

export async function getProductStockByWarehouse(
  productId: number,
  db: Executor = getDatabase(),
): Promise<WarehouseStockRow[]> {
  const rows = await db.select<WarehouseStockRow>(
    "SELECT w.id AS warehouse_id, w.name AS warehouse_name, " +
      "COALESCE(SUM(CASE WHEN sm.type = 'IN' THEN sm.quantity ELSE -sm.quantity END), 0) AS stock " +
      "FROM warehouses w LEFT JOIN stock_movements sm ON sm.warehouse_id = w.id AND sm.product_id = ? " +
      "GROUP BY w.id, w.name ORDER BY w.id ASC",
    [productId],
  );
  return rows.map((row) => ({ ...row, stock: Number(row.stock) }));
}

export async function checkStockSufficiency(
  productId: number,
  quantity: number,
  warehouseId?: number | null,
  db: Executor = getDatabase(),
): Promise<{ sufficient: boolean; currentStock: number }> {
  const currentStock = await getProductStock(productId, warehouseId, db);
  return { sufficient: currentStock >= quantity, currentStock };
}

export async function correctProductStock(
  productId: number,
  countedQuantity: number,
  warehouseId?: number | null,
  createdAt?: string | null,
  db: Executor = getDatabase(),
): Promise<void> {
  await db.transaction(async (tx) => {
    const difference = Number(countedQuantity) - (await getProductStock(productId, warehouseId, tx));
    if (difference === 0) return;
    await addStockMovement(
      {
        product_id: productId,
        type: difference > 0 ? "IN" : "OUT",
        quantity: Math.abs(difference),
        source: "correction",
        warehouse_id: warehouseId ?? null,
        created_at: createdAt ?? null,
      },
      tx,
    );
  });
}

const PRODUCT_MOVEMENTS_FROM =
  "FROM stock_movements sm " +
  "JOIN products p ON p.id = sm.product_id " +
  "LEFT JOIN warehouses w ON w.id = sm.warehouse_id " +
  "LEFT JOIN delivery_notes dn ON sm.source = 'bl' AND dn.id = sm.reference_id " +
  "LEFT JOIN supplier_invoices si ON sm.source = 'facture_fournisseur' AND si.id = sm.reference_id";

// The article movements under the filters, latest first; the slice narrows them further (an SQL
// condition on sm with its values) and may cap their number.
export async function listProductMovements(
  filters?: StockMovementFilters,
  db: Executor = getDatabase(),
  slice: MovementSlice = {},
): Promise<StockMovementRow[]> {
  const { where, values } = movementSliceSql(filters, await isAdvancedStockMode(db), slice);
  return db.select<StockMovementRow>(
    "SELECT sm.id, sm.product_id, p.name AS product_name, p.category AS product_category, sm.type, sm.quantity, " +
      "sm.warehouse_id, w.name AS warehouse_name, sm.source, sm.reference_id, " +
      "CASE WHEN sm.source = 'bl' THEN dn.document_number " +
      "WHEN sm.source = 'facture_fournisseur' THEN si.document_number ELSE NULL END AS source_document_number, " +
      "sm.created_at, sm.notes, sm.group_id " +
      PRODUCT_MOVEMENTS_FROM +
      where +
      movementOrderSql(slice, values),
    values,
  );
}

/**
 * `columns` over the article movements (sm, their articles p) that the filters keep and the slice's
 * condition narrows, then `tail` (a GROUP BY, an ORDER BY, a LIMIT) with its values: counts and
 * keys read without the rows. `advanced` is the stock mode the filters are read in.
 */
export async function selectProductMovementColumns<T>(
  filters: StockMovementFilters | undefined,
  advanced: boolean,
  slice: MovementSlice,
  columns: string,
  tail: SqlCondition = { sql: "", params: [] },
  db: Executor = getDatabase(),
): Promise<T[]> {
  const { where, values } = movementSliceSql(filters, advanced, slice);
  return db.select<T>(`SELECT ${columns} FROM stock_movements sm JOIN products p ON p.id = sm.product_id${where}${tail.sql}`, [
    ...values,
    ...tail.params,
  ]);
}

// The distinct group ids of the article movements under the filters that the slice narrows.
export async function productMovementGroupIds(
  filters: StockMovementFilters | undefined,
  slice: MovementSlice,
  db: Executor = getDatabase(),
): Promise<number[]> {
  const { where, values } = movementSliceSql(filters, await isAdvancedStockMode(db), slice);
  const rows = await db.select<{ group_id: number }>(`SELECT DISTINCT sm.group_id ${PRODUCT_MOVEMENTS_FROM}${where}`, values);
  return rows.map((row) => row.group_id);
}

/** Movements of both databases under the same filters, latest first. */
export async function listStockMovements(
  filters?: StockMovementFilters,
  db: Executor = getDatabase(),
  consumablesDb: Executor = getConsumablesDatabase(),
): Promise<StockMovementRow[]> {
  const articles = await listProductMovements(filters, db);
  const consumables = await listConsumableMovements(filters, consumablesDb, db);
  return sortMovementRows([...articles, ...consumables]);
}

/**
 * Moves a delivery note's goods from its warehouse to another: all of its article lines or none,
 * in statements that do not grow with the lines. The note's current warehouse is read in the
 * transaction that moves it, so a repeated call finds the goods already moved and writes nothing.
 */
export async function changeDeliveryNoteWarehouse(
  deliveryNoteId: number,
  newWarehouseId: number | null,
  db: Executor = getDatabase(),
): Promise<void> {
  await db.transaction(async (tx) => {
    if (!(await isAdvancedStockMode(tx))) {
      throw new Error("Le changement d'entrepôt n'est disponible qu'en mode stock avancé (multi-entrepôt).");
    }
    const [note] = await tx.select<{ warehouse_id: number | null }>(
      "SELECT warehouse_id FROM delivery_notes WHERE id = ?",
      [deliveryNoteId],
    );
    if (!note) throw new Error("Bon de livraison introuvable.");
    const oldWarehouseId = note.warehouse_id ?? null;
    if (oldWarehouseId === (newWarehouseId ?? null)) return;
    const lines = await tx.select<{ product_id: number; quantity: number; is_service: number }>(
      "SELECT dni.product_id, dni.quantity, COALESCE(p.is_service, 0) AS is_service " +
        "FROM delivery_note_items dni JOIN products p ON p.id = dni.product_id " +
        "WHERE dni.delivery_note_id = ? ORDER BY dni.id ASC",
      [deliveryNoteId],
    );
    // Per article line, in line order, its entry back into the old warehouse, then its exit from the
    // new one; both warehouses are stored, the mode being the advanced one (checked above).
    const moves = lines
      .filter((line) => Number(line.is_service) !== 1)
      .flatMap((line): MovementSetRow[] => {
        const common = { product_id: line.product_id, quantity: line.quantity, reference_id: deliveryNoteId };
        return [
          { ...common, type: "IN", source: "correction", warehouse_id: oldWarehouseId },
          { ...common, type: "OUT", source: "bl", warehouse_id: newWarehouseId },
        ];
      });
    await bookMovements("stock_movements", "products", moves, true, tx);
    await tx.execute("UPDATE delivery_notes SET warehouse_id = ? WHERE id = ?", [newWarehouseId, deliveryNoteId]);
  });
}

export async function updateStockMovementQuantity(
  movementId: number,
  quantity: number,
  db: Executor = getDatabase(),
): Promise<void> {
  await setMovementQuantity("stock_movements", "products", movementId, quantity, db);
}

export async function deleteStockMovement(movementId: number, db: Executor = getDatabase()): Promise<void> {
  await removeMovement("stock_movements", "products", movementId, db);
}
