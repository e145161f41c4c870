// What jsdom lacks and the Radix primitives call on open: ResizeObserver, pointer capture and
// scrolling into view; and the page's message boxes, which the application installs at start, with
// a way to read and close them. Imported first by component tests.
import { afterEach, expect } from "vitest";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { installMessageBoxes } from "../../ui/kit/installMessageBoxes";

class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const g = globalThis as unknown as { ResizeObserver?: unknown };
g.ResizeObserver ??= NoResizeObserver;
if (typeof Element !== "undefined") {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
}

installMessageBoxes();

afterEach(() => cleanup());

// The text of the page's next message box, which is then closed with its confirming button.
export async function closeMessageBox(): Promise<string> {
  const box = await screen.findByRole("alertdialog");
  const text = document.getElementById(box.getAttribute("aria-describedby") ?? "")?.textContent ?? "";
  fireEvent.click(within(box).getAllByRole("button").at(-1)!);
  await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  return text;
}
