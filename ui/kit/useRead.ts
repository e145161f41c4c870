// A read that a screen shows: run on mount, again whenever `read` changes (a new filter) and on
// `reload`. A failed read keeps its reason, the host's own text, for the screen to show where the
// data would be (./readFailure.tsx), never an empty list or a zero; the value read before stays
// meanwhile. Only the answer of the latest run is kept, so a slow earlier read never overwrites a
// later one. How to use: pass a read that keeps its identity (a service function, or a callback
// over the filters it reads) and a name of what it reads for the log; with `delayMs`, a read that
// `read` changing starts waits that long, and a newer change restarts the wait (typed filters).
// From the render in which `read` changes, the read counts as loading: nothing shows for a moment
// as read, and empty, before the new read has even started.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText, READ_FAILED } from "../host/failureText";

export interface Read<T> {
  value: T;
  /** The reason of the latest read's failure, or null when it succeeded (or runs for the first time). */
  failure: string | null;
  loading: boolean;
  reload: () => Promise<void>;
}

/** What a part of a screen needs to show a read's failure in place of what it reads. */
export type ReadState = Pick<Read<unknown>, "failure" | "reload">;

export function useRead<T>(read: () => Promise<T>, initial: T, what: string, { delayMs = 0 } = {}): Read<T> {
  // `read` is the read whose latest run the state tells of.
  const [state, setState] = useState<{ value: T; failure: string | null; loading: boolean; read: () => Promise<T> }>(() => ({
    value: initial,
    failure: null,
    loading: true,
    read,
  }));
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const run = ++latest.current;
    setState((current) => (current.loading && current.read === read ? current : { ...current, loading: true, read }));
    try {
      const value = await read();
      if (run === latest.current) setState({ value, failure: null, loading: false, read });
    } catch (error) {
      console.error(`Failed to load ${what}:`, error);
      if (run === latest.current) setState((current) => ({ ...current, failure: failureText(error, READ_FAILED), loading: false, read }));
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

  return { value: state.value, failure: state.failure, loading: state.loading || state.read !== read, reload };
}
