// The rows a list shows under its filters and search, computed from a deferred copy of the
// criteria: a key typed in a search box paints at once, and the filter over tens of thousands of
// rows runs after it, where React may drop it for the next key. `filter` keeps its identity (a
// module-level function).
import { useDeferredValue, useMemo } from "react";

export function useFilteredRows<R, C>(rows: R[], criteria: C, filter: (rows: R[], criteria: C) => R[]): R[] {
  const deferred = useDeferredValue(criteria);
  return useMemo(() => filter(rows, deferred), [rows, deferred, filter]);
}
