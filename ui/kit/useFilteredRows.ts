// The rows a list shows under its filters and search, drawn from a deferred copy of the criteria:
// a key typed in a search box paints at once, and the filter over tens of thousands of rows runs
// after it, where React may drop it for the next key. What acts on a row (a key that selects or
// opens one, a click) reads `current()`, the rows of the criteria now in force: computed on demand
// while the drawn rows lag, and then the very array that is drawn once they catch up. `filter`
// keeps its identity (a module-level function).
import { useCallback, useDeferredValue, useMemo, useRef } from "react";

export interface FilteredRows<R> {
  /** The rows to draw, those of the deferred criteria. */
  shown: R[];
  /** The rows of the criteria now in force. */
  current: () => R[];
}

interface Filtered<R, C> {
  rows: R[];
  criteria: C;
  filter: (rows: R[], criteria: C) => R[];
  result: R[];
}

export function useFilteredRows<R, C>(rows: R[], criteria: C, filter: (rows: R[], criteria: C) => R[]): FilteredRows<R> {
  const deferred = useDeferredValue(criteria);
  // The last rows filtered, so that those computed for a key and those drawn later are one array.
  const last = useRef<Filtered<R, C> | null>(null);
  const rowsFor = useCallback(
    (wanted: C) => {
      const known = last.current;
      if (known && known.rows === rows && known.filter === filter && Object.is(known.criteria, wanted)) return known.result;
      const result = filter(rows, wanted);
      last.current = { rows, criteria: wanted, filter, result };
      return result;
    },
    [rows, filter],
  );
  const shown = useMemo(() => rowsFor(deferred), [rowsFor, deferred]);
  const current = useCallback(() => (Object.is(deferred, criteria) ? shown : rowsFor(criteria)), [deferred, criteria, shown, rowsFor]);
  return { shown, current };
}
