// Whether this page is the window's start page loaded again because the web process that drew the
// page before it ended (crashed, or killed for its memory): the host then puts this marker in the
// address's fragment. It is read once, when the page starts, and taken out of the address, so that
// a later reload of the page does not tell it again.
const MARKER = "web-process-ended";

let loadedAfterEnd: boolean | undefined;

export function loadedAfterWebProcessEnd(): boolean {
  if (loadedAfterEnd === undefined) {
    const fragment = new URLSearchParams(globalThis.location.hash.replace(/^#/, ""));
    loadedAfterEnd = fragment.has(MARKER);
    if (loadedAfterEnd) {
      fragment.delete(MARKER);
      const rest = fragment.toString();
      const { pathname, search } = globalThis.location;
      globalThis.history.replaceState(globalThis.history.state, "", pathname + search + (rest ? `#${rest}` : ""));
    }
  }
  return loadedAfterEnd;
}
