import { useEffect, useRef } from "react";
import type { UpdateCheck } from "./startServices";

export const UPDATE_CHECK_DELAY_MS = 3000;

// Calls `check` once per run, `UPDATE_CHECK_DELAY_MS` after `active` first becomes true, and hands
// an available version to `onAvailable`. Any other answer and any failure are ignored. The pending
// timer is dropped when the caller goes away before it fires.
export function useOneTimeUpdateCheck(active: boolean, check: UpdateCheck | null, onAvailable: (version: string) => void) {
  const done = useRef(false);
  const onAvailableRef = useRef(onAvailable);
  onAvailableRef.current = onAvailable;

  useEffect(() => {
    if (!active || !check || done.current) return;
    const timer = setTimeout(() => {
      done.current = true;
      let answer: Promise<unknown>;
      try {
        answer = check();
      } catch {
        return;
      }
      Promise.resolve(answer).then(
        (result) => {
          const { status, version } = (result ?? {}) as { status?: unknown; version?: unknown };
          if (status === "available" && typeof version === "string") onAvailableRef.current(version);
        },
        () => {},
      );
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [active, check]);
}
