// The stock mode, the warehouses (by id) and the default warehouse, read together for the delivery
// note page and its creation dialog.
import { getDefaultWarehouseId, isAdvancedStockMode, listWarehouses } from "../../../articles/services/stockMode";
import type { StockSetup } from "./deliveryNoteRows";

export async function readStockSetup(): Promise<StockSetup> {
  if (!(await isAdvancedStockMode())) return { advanced: false, warehouses: [], defaultWarehouseId: null };
  const [warehouses, defaultWarehouseId] = await Promise.all([listWarehouses(), getDefaultWarehouseId()]);
  return { advanced: true, warehouses, defaultWarehouseId };
}
