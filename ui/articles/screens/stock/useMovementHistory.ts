// The rows of the movement history: its first page at once, the next ones as the user scrolls down
// to the last rows read, and the count of every row the filters keep. A load started for other
// filters makes the answers of an earlier one count for nothing.
import { useCallback, useRef, useState } from "react";
import { failureText, READ_FAILED } from "../../../host/failureText";
import {
  countMovementHistory,
  openMovementHistory,
  readMovementHistoryPage,
  type MovementHistoryCursor,
  type MovementHistoryScope,
} from "../../services/movementHistory";
import type { StockMovementFilters, StockMovementRow } from "../../services/types";

export interface MovementHistoryRows {
  rows: StockMovementRow[];
  // Every row under the filters, once counted (null while the count runs).
  total: number | null;
  loading: boolean;
  // Why the rows could not be read, shown in their place.
  failure: string | null;
  load: (filters: StockMovementFilters) => Promise<void>;
  loadMore: () => void;
}

export function useMovementHistory(): MovementHistoryRows {
  const [rows, setRows] = useState<StockMovementRow[]>([]);
  const [total, setTotal] = useState<number | null>(null);
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const generation = useRef(0);
  const scope = useRef<MovementHistoryScope | null>(null);
  const next = useRef<MovementHistoryCursor | null>(null);
  const reading = useRef(false);

  const failed = useCallback((error: unknown) => {
    console.error("Failed to load stock movements:", error);
    setFailure(failureText(error, READ_FAILED));
  }, []);

  const load = useCallback(
    async (filters: StockMovementFilters) => {
      const mine = ++generation.current;
      setLoading(true);
      try {
        const opened = await openMovementHistory(filters);
        const page = await readMovementHistoryPage(opened, null);
        if (mine !== generation.current) return;
        scope.current = opened;
        next.current = page.next;
        reading.current = false;
        setRows(page.rows);
        setFailure(null);
        setTotal(page.next === null ? page.rows.length : null);
        setLoading(false);
        if (page.next !== null) {
          const counted = await countMovementHistory(opened);
          if (mine === generation.current) setTotal(counted);
        }
      } catch (error) {
        if (mine !== generation.current) return;
        failed(error);
        setLoading(false);
      }
    },
    [failed],
  );

  const loadMore = useCallback(() => {
    const opened = scope.current;
    const after = next.current;
    if (!opened || !after || reading.current) return;
    reading.current = true;
    const mine = generation.current;
    readMovementHistoryPage(opened, after)
      .then((page) => {
        if (mine !== generation.current) return;
        next.current = page.next;
        reading.current = false;
        setRows((current) => [...current, ...page.rows]);
      })
      .catch((error: unknown) => {
        if (mine !== generation.current) return;
        reading.current = false;
        failed(error);
      });
  }, [failed]);

  return { rows, total, loading, failure, load, loadMore };
}
