import { useEffect, useState } from "react";

// Rows read again whenever `key` changes while `enabled`; an answer that arrives after a newer
// request started is dropped, and a failure empties the rows.
export function useLatestRows<T>(enabled: boolean, key: string, load: () => Promise<T[]>, failureLog: string) {
  const [rows, setRows] = useState<T[]>([]);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    setLoading(true);
    load()
      .then((next) => {
        if (current) setRows(next);
      })
      .catch((failure: unknown) => {
        if (!current) return;
        console.error(failureLog, failure);
        setRows([]);
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
    // `load` is rebuilt on each render; `key` names what it reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, key]);
  return { rows, loading };
}
