// Pieces shared by the two movement lists (articles and consumables): filters and ordering.
import { likePattern, likePatternSql } from "../../data/likePattern";
import { movementTimeKey, movementTimeSql } from "../../data/schema/stock";
import type { MovementSlice, StockMovementFilters, StockMovementRow, StockMovementType } from "./types";

export function signedQuantity(type: StockMovementType | string, quantity: number): number {
  return type === "IN" ? Number(quantity) : -Number(quantity);
}

/** WHERE conditions and their values for the filters, on movements aliased sm and articles aliased p. */
export function movementFilterSql(
  filters: StockMovementFilters | undefined,
  advanced: boolean,
): { where: string; values: unknown[] } {
  const conditions: string[] = [];
  const values: unknown[] = [];
  const f = filters ?? {};
  // The stamps are UTC and the days local: a range on the indexed stamp, two days wider than the
  // local day, finds the candidates and the exact local-day condition decides.
  if (f.dateFrom) {
    conditions.push(`${movementTimeSql("sm")} >= DATE(?, '-2 days')`, "DATE(sm.created_at, 'localtime') >= ?");
    values.push(f.dateFrom, f.dateFrom);
  }
  if (f.dateTo) {
    conditions.push(`${movementTimeSql("sm")} < DATE(?, '+3 days')`, "DATE(sm.created_at, 'localtime') <= ?");
    values.push(f.dateTo, f.dateTo);
  }
  if (f.productName) {
    conditions.push(`p.name ${likePatternSql}`);
    values.push(likePattern(f.productName));
  }
  if (f.category) {
    conditions.push(`IFNULL(p.category, '') ${likePatternSql}`);
    values.push(likePattern(f.category));
  }
  if (f.type) {
    conditions.push("sm.type = ?");
    values.push(f.type);
  }
  if (advanced && f.warehouseId !== undefined && f.warehouseId !== null) {
    conditions.push("sm.warehouse_id = ?");
    values.push(f.warehouseId);
  }
  if (f.source) {
    conditions.push("sm.source = ?");
    values.push(f.source);
  }
  return { where: conditions.length ? ` WHERE ${conditions.join(" AND ")}` : "", values };
}

/** The filters' conditions, then the slice's own condition, with their values in that order. */
export function movementSliceSql(
  filters: StockMovementFilters | undefined,
  advanced: boolean,
  slice: MovementSlice = {},
): { where: string; values: unknown[] } {
  const { where, values } = movementFilterSql(filters, advanced);
  if (!slice.where) return { where, values };
  return {
    where: where ? `${where} AND ${slice.where}` : ` WHERE ${slice.where}`,
    values: [...values, ...(slice.values ?? [])],
  };
}

/** The history's order, latest first, and the slice's cap; `values` gets the cap's value. */
export function movementOrderSql(slice: MovementSlice, values: unknown[]): string {
  const order = ` ORDER BY ${movementTimeSql("sm")} DESC, sm.id DESC`;
  if (slice.limit === undefined) return order;
  values.push(slice.limit);
  return `${order} LIMIT ?`;
}

const sortKey = (stamp: string | null) => movementTimeKey(stamp ?? "");

/** Latest first by time stamp (T read as a space), then by id, highest first; stable. */
export function sortMovementRows<T extends Pick<StockMovementRow, "id" | "created_at">>(rows: T[]): T[] {
  return rows.sort((a, b) => {
    const ka = sortKey(a.created_at);
    const kb = sortKey(b.created_at);
    if (ka !== kb) return ka < kb ? 1 : -1;
    return b.id - a.id;
  });
}

/** Splits a list of ids into slices small enough for one statement's parameters. */
export function idSlices<T>(ids: T[], size = 400): T[][] {
  const slices: T[][] = [];
  for (let i = 0; i < ids.length; i += size) slices.push(ids.slice(i, i + size));
  return slices;
}

export const placeholders = (count: number) => Array.from({ length: count }, () => "?").join(", ");
