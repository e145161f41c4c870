// What every stock dialog loads when it opens: its article list, the stock mode and, in the advanced
// mode, the warehouses with the first one preselected.
import { useEffect, useState } from "react";
import { isAdvancedStockMode, listWarehouses } from "../../services/stockMode";
import type { ArticleRecord, Warehouse } from "../../services/types";

export interface StockDialogData {
  articles: ArticleRecord[];
  advanced: boolean;
  warehouses: Warehouse[];
  /** The chosen warehouse as select text ("" for none). */
  warehouseId: string;
  setWarehouseId: (id: string) => void;
}

export function useStockDialogData(open: boolean, loadArticles: () => Promise<ArticleRecord[]>): StockDialogData {
  const [articles, setArticles] = useState<ArticleRecord[]>([]);
  const [advanced, setAdvanced] = useState(false);
  const [warehouses, setWarehouses] = useState<Warehouse[]>([]);
  const [warehouseId, setWarehouseId] = useState("");

  useEffect(() => {
    if (!open) {
      setWarehouseId("");
      return;
    }
    let current = true;
    // Its failures are caught and logged inside.
    void (async () => {
      try {
        const list = await loadArticles();
        const isAdvanced = await isAdvancedStockMode();
        const found = isAdvanced ? await listWarehouses() : [];
        if (!current) return;
        setArticles(list);
        setAdvanced(isAdvanced);
        setWarehouses(found);
        setWarehouseId(found.length > 0 ? String(found[0].id) : "");
      } catch (error) {
        console.error("Failed to load data:", error);
      }
    })();
    return () => {
      current = false;
    };
    // loadArticles is a module-level function of each dialog; only opening reloads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  return { articles, advanced, warehouses, warehouseId, setWarehouseId };
}

/** The chosen warehouse as the services take it: only in the advanced mode and when one is chosen. */
export function chosenWarehouse(data: Pick<StockDialogData, "advanced" | "warehouseId">): number | undefined {
  return data.advanced && data.warehouseId !== "" ? Number(data.warehouseId) : undefined;
}
