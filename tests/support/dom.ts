// What jsdom lacks and the Radix primitives call on open: ResizeObserver, pointer capture and
// scrolling into view; and the page's message boxes, which the application installs at start.
// Imported first by component tests.
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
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
