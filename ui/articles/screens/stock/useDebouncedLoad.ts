// Runs `load` at once when a dialog opens and again `delay` ms after the last change of `key` while
// it stays open (a new change restarts the wait).
import { useEffect, useRef } from "react";

export function useDebouncedLoad(open: boolean, key: string, load: () => void, delay = 300, immediateOnOpen = true) {
  const wasOpen = useRef(false);
  const latest = useRef(load);
  latest.current = load;

  useEffect(() => {
    if (!open) {
      wasOpen.current = false;
      return;
    }
    const justOpened = !wasOpen.current;
    wasOpen.current = true;
    if (justOpened && immediateOnOpen) {
      latest.current();
      return;
    }
    const timer = setTimeout(() => latest.current(), delay);
    return () => clearTimeout(timer);
  }, [open, key, delay, immediateOnOpen]);
}
