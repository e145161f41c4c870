import { useCallback, useEffect, useRef } from "react";

// For loads that may be overtaken: each call starts a load and answers the check to run before
// using its answer, true only while no later load has started and the page is still open.
export function useLatestLoad(): () => () => boolean {
  const latest = useRef(0);
  useEffect(
    () => () => {
      latest.current += 1;
    },
    [],
  );
  return useCallback(() => {
    latest.current += 1;
    const ticket = latest.current;
    return () => latest.current === ticket;
  }, []);
}
