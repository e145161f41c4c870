// Events as a barcode scanner, a paste or a quick hand sends them: dispatched one after another in
// one task, outside `act`, so React gets no chance to run the deferred filter between them (only
// the urgent renders it makes at once). `between` is what runs between two events: as a browser
// hands the user's keys to the page, the microtasks each queued (where React commits its urgent
// renders); as one script dispatches them, nothing.
export type BetweenKeys = "microtasks" | "nothing";

const setNativeValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
const reactGlobals = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };

async function microtasks(): Promise<void> {
  for (let turn = 0; turn < 10; turn++) await Promise.resolve();
}

/** Runs `events` (each dispatching one event) outside `act`, with `between` after each. */
export async function dispatchAtOnce(events: (() => void)[], between: BetweenKeys = "nothing"): Promise<void> {
  const actEnvironment = reactGlobals.IS_REACT_ACT_ENVIRONMENT;
  reactGlobals.IS_REACT_ACT_ENVIRONMENT = false;
  try {
    for (const event of events) {
      event();
      if (between === "microtasks") await microtasks();
    }
  } finally {
    reactGlobals.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
  }
}

/** One input event per character of `text`, as typed at the end of the empty field. */
export function typing(field: HTMLInputElement, text: string): (() => void)[] {
  return [...text].map((_, index) => () => {
    setNativeValue.call(field, text.slice(0, index + 1));
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export const pressing = (field: HTMLElement, key: string) => () =>
  void field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));

export const clicking = (element: Element, type: "click" | "dblclick") => () =>
  void element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, detail: type === "click" ? 1 : 2 }));

/** `text` typed in the search field, then ArrowDown and Enter, all at once. */
export function typeAndPickAtOnce(field: HTMLInputElement, text: string, between: BetweenKeys): Promise<void> {
  field.focus();
  return dispatchAtOnce([...typing(field, text), pressing(field, "ArrowDown"), pressing(field, "Enter")], between);
}
