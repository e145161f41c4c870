// What jsdom lacks and the Radix primitives call on open: ResizeObserver, pointer capture and
// scrolling into view. Imported first by component tests.
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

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

afterEach(() => cleanup());
