// The warehouse a stock movement of the sales chain carries: the given one in the advanced stock
// mode, none otherwise.
import { isAdvancedStockMode } from "../../articles/services/stockMode";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";

export async function resolveWarehouseId(
  warehouseId: number | null | undefined,
  executor: Executor = getDatabase(),
): Promise<number | null> {
  if (!(await isAdvancedStockMode(executor))) return null;
  return warehouseId === undefined || warehouseId === null || (warehouseId as unknown) === "" ? null : warehouseId;
}
