export const isDocumentScroller = (scroller: HTMLElement) => scroller === scroller.ownerDocument.scrollingElement;

// The element that scrolls a table vertically: the nearest ancestor whose overflow lets it scroll
// (the workspace's main area for a page, a dialog's content for a dialog). A table's own sideways
// block is skipped: it scrolls only across. The document's scrolling element when none does.
// An element that hides only its sideways overflow computes its vertical one as "auto" without
// scrolling: the first ancestor whose content overflows it wins, else the nearest that may scroll
// (a list still empty does not overflow yet).
export function scrollingAncestor(element: Element): HTMLElement {
  let nearest: HTMLElement | null = null;
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (node.hasAttribute("data-table-block")) continue;
    const { overflowY } = getComputedStyle(node);
    if (overflowY !== "auto" && overflowY !== "scroll") continue;
    if (node.scrollHeight > node.clientHeight) return node;
    nearest ??= node;
  }
  const document = element.ownerDocument;
  return nearest ?? (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

// The document's own scrolling is reported to the document, not to its scrolling element.
export function scrollEventTarget(scroller: HTMLElement): EventTarget {
  return isDocumentScroller(scroller) ? scroller.ownerDocument : scroller;
}

// How far `element`'s top lies below the top of `scroller`'s scrolled content.
export function offsetWithin(element: Element, scroller: HTMLElement): number {
  const viewTop = isDocumentScroller(scroller) ? 0 : scroller.getBoundingClientRect().top + scroller.clientTop;
  return element.getBoundingClientRect().top - viewTop + scroller.scrollTop;
}

// What holds the scroller's content, whose changes of size may move the table within it.
export function scrolledContent(scroller: HTMLElement): Element | null {
  return isDocumentScroller(scroller) ? scroller.ownerDocument.body : scroller.firstElementChild;
}
