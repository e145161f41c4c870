// A read that a screen shows: run on mount, again whenever `read` changes (a new filter) and on
// `reload`. A failed read keeps its reason, the host's own text, for the screen to show where the
// data would be (./readFailure.tsx), never an empty list or a zero; the value read before stays
// meanwhile. Only the answer of the latest run is kept, so a slow earlier read never overwrites a
// later one. How to use: pass a read that keeps its identity (a service function, or a callback
// over the filters it reads) and a name of what it reads for the log; with `delayMs`, a read that
// `read` changing starts waits that long, and a newer change restarts the wait (typed filters).
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText, READ_FAILED } from "../host/failureText";

export interface Read<T> {
  value: T;
  /** The reason of the latest read's failure, or null when it succeeded (or runs for the first time). */
  failure: string | null;
  loading: boolean;
  reload: () => Promise<void>;
}

export function useRead<T>(read: () => Promise<T>, initial: T, what: string, { delayMs = 0 } = {}): Read<T> {
  const [state, setState] = useState<{ value: T; failure: string | null; loading: boolean }>(() => ({
    value: initial,
    failure: null,
    loading: true,
  }));
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const run = ++latest.current;
    setState((current) => (current.loading ? current : { ...current, loading: true }));
    try {
      const value = await read();
      if (run === latest.current) setState({ value, failure: null, loading: false });
    } catch (error) {
      console.error(`Failed to load ${what}:`, error);
      if (run === latest.current) setState((current) => ({ ...current, failure: failureText(error, READ_FAILED), loading: false }));
    }
  }, [read, what]);

  // A read still running when the screen goes, or when `read` changes, is not kept.
  useEffect(() => {
    const runs = latest;
    const timer = delayMs > 0 ? window.setTimeout(() => void reload(), delayMs) : undefined;
    if (timer === undefined) void reload();
    return () => {
      window.clearTimeout(timer);
      runs.current++;
    };
  }, [reload, delayMs]);

  return { ...state, reload };
}
