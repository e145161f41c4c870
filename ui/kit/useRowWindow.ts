import { useCallback, useLayoutEffect, useState } from "react";
import { rowWindow, sameRowWindow, type RowWindow } from "./rowWindow";

const OVERSCAN = 12;

// The nearest ancestor that scrolls vertically, or none when only the page does.
function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if ((overflowY === "auto" || overflowY === "scroll") && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

// The window of rows of a table body inside whatever scrolls it. Attach `bodyRef` to the body and
// give each rendered row its `aria-rowindex`: the body is measured after each render that changes
// the row count and on every scroll or resize, and the row height is taken once from the rows
// rendered (`estimatedRowHeight` until then), so rows of slightly different heights do not make
// the window hop.
export function useRowWindow(count: number, estimatedRowHeight: number): { bodyRef: (body: HTMLElement | null) => void; window: RowWindow } {
  const [body, setBody] = useState<HTMLElement | null>(null);
  const [measuredHeight, setMeasuredHeight] = useState<number | null>(null);
  const [view, setView] = useState(() => ({ offset: 0, viewportHeight: window.innerHeight }));
  const rowHeight = measuredHeight ?? estimatedRowHeight;

  const measure = useCallback(() => {
    if (!body) return;
    let height = rowHeight;
    if (measuredHeight === null) {
      const rows = body.querySelectorAll(":scope > tr[aria-rowindex]");
      const measured =
        rows.length > 0 ? (rows[rows.length - 1].getBoundingClientRect().bottom - rows[0].getBoundingClientRect().top) / rows.length : 0;
      if (measured > 0) {
        height = measured;
        setMeasuredHeight(measured);
      }
    }
    const scroller = scrollingAncestor(body);
    const viewportTop = scroller ? scroller.getBoundingClientRect().top + scroller.clientTop : 0;
    const next = { offset: viewportTop - body.getBoundingClientRect().top, viewportHeight: scroller ? scroller.clientHeight : window.innerHeight };
    const windowOf = (input: typeof next) => rowWindow({ count, rowHeight: height, overscan: OVERSCAN, ...input });
    // Only a change of the rendered rows renders again, not every pixel scrolled.
    setView((current) => (sameRowWindow(windowOf(current), windowOf(next)) ? current : next));
  }, [body, count, rowHeight, measuredHeight]);

  useLayoutEffect(() => {
    measure();
    // Scroll events do not bubble: caught on the way down, whichever element scrolls.
    document.addEventListener("scroll", measure, { capture: true, passive: true });
    window.addEventListener("resize", measure);
    return () => {
      document.removeEventListener("scroll", measure, { capture: true });
      window.removeEventListener("resize", measure);
    };
  }, [measure]);

  return { bodyRef: setBody, window: rowWindow({ count, rowHeight, overscan: OVERSCAN, ...view }) };
}
