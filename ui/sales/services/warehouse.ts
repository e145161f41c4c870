// The warehouse a stock movement of the sales chain carries: the given one in the advanced stock
// mode, none otherwise.
import { getDefaultWarehouseId, isAdvancedStockMode, listWarehouses } from "../../articles/services/stockMode";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";

export async function resolveWarehouseId(
  warehouseId: number | null | undefined,
  executor: Executor = getDatabase(),
): Promise<number | null> {
  // No warehouse given is none in either mode, so the mode is read only for one that is given.
  if (warehouseId === undefined || warehouseId === null || (warehouseId as unknown) === "") return null;
  return (await isAdvancedStockMode(executor)) ? warehouseId : null;
}

// The warehouse a delivery made from the orders page takes: in the advanced stock mode the default
// warehouse when one is set, else the one with the lowest id, else none; none in the simple mode.
export async function orderDeliveryWarehouseId(executor: Executor = getDatabase()): Promise<number | null> {
  if (!(await isAdvancedStockMode(executor))) return null;
  const chosen = await getDefaultWarehouseId(executor);
  if (chosen !== null) return chosen;
  const [first] = await listWarehouses(executor);
  return first ? first.id : null;
}
