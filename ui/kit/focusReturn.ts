// Where the keyboard's focus goes when a dialog or a message box closes: back to the control that
// opened it. When that control has left the page (its row deleted, its page changed), or leaves it
// soon after while still focused (a list read again after a removal), the nearest control still
// there takes the focus: in the dialog it was opened from while that one is open, else another
// control of its row, else in the list it stood in (the list itself when it takes the focus, else
// its first row's first control), else where the dialog it was opened from had been opened, else
// the page (see `focusPage`). The focus never stays on the page's body, and the view does not move.

const CONTROLS = [
  "button:not([disabled])",
  "a[href]",
  'input:not([disabled]):not([type="hidden"])',
  "select:not([disabled])",
  "textarea:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(", ");

const DIALOGS = '[role="dialog"], [role="alertdialog"]';

export interface FocusOrigin {
  opener: HTMLElement | null;
  // The row and the list the opener stood in.
  row: HTMLElement | null;
  list: HTMLElement | null;
  // The dialog the opener stood in, and where that dialog had been opened from.
  dialog: HTMLElement | null;
  outer: FocusOrigin | null;
}

// The origins of the dialogs open now, the latest last: a dialog opened from inside another one
// falls back on the outer one's origin.
const openOrigins: FocusOrigin[] = [];

// A control that is hidden, disabled or inert takes no focus: each is tried, and kept only when the
// focus is then on it. The view stays where the user left it: a list read again after a row action
// keeps its scroll position.
function focusOn(element: Element | null | undefined): element is HTMLElement {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  element.focus({ preventScroll: true });
  return element.ownerDocument.activeElement === element;
}

function focusFirstControl(within: Element | null): boolean {
  return within !== null && [...within.querySelectorAll(CONTROLS)].some(focusOn);
}

const focusLost = () => {
  const active = document.activeElement;
  return active === null || active === document.body || !active.isConnected;
};

// The list itself when it takes the focus (a list whose rows the arrows select), else the first
// control of its rows.
function focusList(list: HTMLElement): boolean {
  const body = list.querySelector("tbody") ?? list;
  return (body.tabIndex >= 0 && focusOn(body)) || focusFirstControl(body);
}

// The focus on the page with no control to return to (after the unlock, or when everything the
// dialog came from is gone): the first control of the page's main area, else the menu's entry of
// the current page, else the first control of the window.
export function focusPage(): void {
  const main = document.querySelector<HTMLElement>("main");
  if (focusFirstControl(main)) return;
  // A page with no control of its own (the dashboard): its scrolling area, which takes the focus.
  if (main && main.tabIndex >= 0 && focusOn(main)) return;
  if (focusOn(document.querySelector('[aria-current="page"]'))) return;
  focusFirstControl(document.body);
}

function placeFocus(origin: FocusOrigin | null, skipOpener = false): void {
  for (let at = origin, first = true; at; at = at.outer, first = false) {
    if (!(first && skipOpener) && focusOn(at.opener)) return;
    if (at.row?.isConnected && focusFirstControl(at.row)) return;
    if (at.list?.isConnected && focusList(at.list)) return;
    if (at.dialog?.isConnected && focusFirstControl(at.dialog)) return;
  }
  focusPage();
}

// Stops watching the opener that took the focus back.
let stopKeeping: (() => void) | null = null;

// While the returned focus stays on the opener, its removal from the page (the row it stood in
// deleted once the list is read again) moves the focus on to the nearest control, as if it had
// been gone when the dialog closed. The user's next focus or press ends the watch.
function keepFocusOnPage(origin: FocusOrigin): void {
  stopKeeping?.();
  const opener = origin.opener;
  if (!opener) return;
  const observer = new MutationObserver(() => {
    if (opener.isConnected) return;
    stop();
    if (focusLost()) placeFocus(origin, true);
  });
  const onFocus = (event: FocusEvent) => {
    if (event.target !== opener) stop();
  };
  const stop = () => {
    observer.disconnect();
    document.removeEventListener("focusin", onFocus, true);
    document.removeEventListener("pointerdown", stop, true);
    if (stopKeeping === stop) stopKeeping = null;
  };
  observer.observe(document.body, { childList: true, subtree: true });
  document.addEventListener("focusin", onFocus, true);
  document.addEventListener("pointerdown", stop, true);
  stopKeeping = stop;
}

// What has the focus as a dialog or a box opens.
export function recordFocusOrigin(): FocusOrigin {
  const active = document.activeElement;
  const opener = active instanceof HTMLElement && active !== document.body ? active : null;
  const dialog = opener?.closest<HTMLElement>(DIALOGS) ?? null;
  return {
    opener,
    row: opener?.closest<HTMLElement>("tr") ?? null,
    list: opener?.closest<HTMLElement>("table") ?? null,
    dialog,
    outer: dialog ? (openOrigins.at(-1) ?? null) : null,
  };
}

// Marks the origin of a dialog of the page as open, until the returned function is called: a
// dialog opened from inside it falls back on it.
export function holdFocusOrigin(origin: FocusOrigin): () => void {
  openOrigins.push(origin);
  return () => {
    const index = openOrigins.lastIndexOf(origin);
    if (index >= 0) openOrigins.splice(index, 1);
  };
}

// Once the dialog or box has closed. A focus placed meanwhile (by another dialog opening, or by
// the page itself) stays where it is.
export function returnFocus(origin: FocusOrigin | null): void {
  if (focusLost()) placeFocus(origin);
  if (origin && document.activeElement === origin.opener) keepFocusOnPage(origin);
}

// The same rule around a box the page does not draw (the window's native message box).
export async function keepFocusAcross<T>(ask: () => Promise<T>): Promise<T> {
  const origin = recordFocusOrigin();
  try {
    return await ask();
  } finally {
    returnFocus(origin);
  }
}
