import { useCallback, useRef } from "react";
import { useRead } from "../../../kit/useRead";

// Rows read again whenever `key` changes while `enabled`; an answer that arrives after a newer
// request started is dropped, and a failure is kept for the dialog to show where the rows would be.
export function useLatestRows<T>(enabled: boolean, key: string, load: () => Promise<T[]>, what: string) {
  const latestLoad = useRef(load);
  latestLoad.current = load;
  // `load` is rebuilt on each render; `key` names what it reads.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const read = useCallback(async () => (enabled ? latestLoad.current() : []), [enabled, key]);
  return useRead(read, [] as T[], what);
}
