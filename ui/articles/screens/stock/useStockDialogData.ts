// What every stock dialog loads when it opens: its article list, the stock mode and, in the advanced
// mode, the warehouses with the first one preselected; or why they could not be read, which the
// dialog shows in place of its article search.
import { useCallback, useEffect, useState } from "react";
import { useRead } from "../../../kit/useRead";
import { isAdvancedStockMode, listWarehouses } from "../../services/stockMode";
import type { ArticleRecord, Warehouse } from "../../services/types";

export interface StockDialogData {
  articles: ArticleRecord[];
  advanced: boolean;
  warehouses: Warehouse[];
  /** The chosen warehouse as select text ("" for none). */
  warehouseId: string;
  setWarehouseId: (id: string) => void;
  /** Why the dialog's data could not be read, or null. */
  failure: string | null;
  reload: () => Promise<void>;
}

const CLOSED = { articles: [] as ArticleRecord[], advanced: false, warehouses: [] as Warehouse[] };

export function useStockDialogData(open: boolean, loadArticles: () => Promise<ArticleRecord[]>): StockDialogData {
  const [warehouseId, setWarehouseId] = useState("");
  const read = useCallback(async () => {
    if (!open) return CLOSED;
    const articles = await loadArticles();
    const advanced = await isAdvancedStockMode();
    return { articles, advanced, warehouses: advanced ? await listWarehouses() : [] };
    // loadArticles is a module-level function of each dialog; only opening reloads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  const { value, failure, reload } = useRead(read, CLOSED, "stock dialog data");

  useEffect(() => {
    setWarehouseId(value.warehouses.length > 0 ? String(value.warehouses[0].id) : "");
  }, [value]);

  return { ...value, warehouseId, setWarehouseId, failure: open ? failure : null, reload };
}

/** The chosen warehouse as the services take it: only in the advanced mode and when one is chosen. */
export function chosenWarehouse(data: Pick<StockDialogData, "advanced" | "warehouseId">): number | undefined {
  return data.advanced && data.warehouseId !== "" ? Number(data.warehouseId) : undefined;
}
