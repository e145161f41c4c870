// Home and End that would scroll a long table's scroller to its top or its bottom. The browser's
// own keys aim at the scroll length as it is when pressed, and often glide there: rows measured on
// the way or at the end change that length, so the view stops short of the end, or off the top.
// Taken here, the key jumps at once through the table's virtualizer, which follows the length as
// the rows it lands on are measured.
import { useEffect, useRef } from "react";
import { scrollingAncestor } from "./scrollingAncestor";

export type ScrollEdge = "start" | "end";

// A field's caret or a list box's choice takes Home and End before any scrolling or selection.
export const keepsEdgeKeys = (target: EventTarget | null) =>
  target instanceof HTMLElement && (["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName) || target.isContentEditable);

// The browser scrolls from the focused element, or from where the page was last pressed when
// nothing has the focus (even once that row has left the document), up to the nearest ancestor
// that scrolls.
function scrollsFrom(from: EventTarget | null, scroller: HTMLElement): boolean {
  if (!(from instanceof Element) || !scroller.contains(from)) return false;
  return from === scroller || scrollingAncestor(from) === scroller;
}

// `enabled`: whether the table lists rows (not its loading text, a failure or the empty text).
export function useEdgeKeys(scroller: HTMLElement | null, enabled: boolean, toEdge: (edge: ScrollEdge) => void): void {
  const latest = useRef({ enabled, toEdge });
  useEffect(() => {
    latest.current = { enabled, toEdge };
  });
  useEffect(() => {
    if (!scroller) return;
    const document = scroller.ownerDocument;
    let pressedWithin = false;
    const onPointer = (event: PointerEvent) => {
      pressedWithin = scrollsFrom(event.target, scroller);
    };
    const onKey = (event: KeyboardEvent) => {
      if ((event.key !== "Home" && event.key !== "End") || !latest.current.enabled) return;
      // Taken already (a list's selection, another table of the same scroller), or another shortcut.
      if (event.defaultPrevented || event.altKey || event.metaKey || event.shiftKey || keepsEdgeKeys(event.target)) return;
      const unfocused = event.target === document.body || event.target === document.documentElement;
      if (!(unfocused ? pressedWithin : scrollsFrom(event.target, scroller))) return;
      event.preventDefault();
      latest.current.toEdge(event.key === "Home" ? "start" : "end");
    };
    document.addEventListener("pointerdown", onPointer, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [scroller]);
}
