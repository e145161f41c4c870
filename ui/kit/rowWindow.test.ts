import { describe, expect, it } from "vitest";
import { rowWindow } from "./rowWindow";

describe("rowWindow", () => {
  // 1,000 rows of 50 px in a 500 px viewport, 5 rows of overscan unless said otherwise.
  const base = { count: 1_000, rowHeight: 50, offset: 0, viewportHeight: 500, overscan: 5 };
  it.each([
    ["at the top: the visible rows and the overscan below", {}, { start: 0, end: 15, before: 0, after: 985 * 50 }],
    ["body still below the viewport's top", { offset: -200 }, { start: 0, end: 11, before: 0, after: 989 * 50 }],
    ["in the middle, part of a row showing", { offset: 10_025 }, { start: 195, end: 216, before: 195 * 50, after: 784 * 50 }],
    ["at the bottom: the last row rendered, nothing after it", { offset: 49_500 }, { start: 985, end: 1_000, before: 985 * 50, after: 0 }],
    ["past the end", { offset: 80_000 }, { start: 1_000, end: 1_000, before: 50_000, after: 0 }],
    ["fewer rows than the viewport holds", { count: 3 }, { start: 0, end: 3, before: 0, after: 0 }],
    ["no rows", { count: 0 }, { start: 0, end: 0, before: 0, after: 0 }],
    ["no viewport height yet", { viewportHeight: 0, overscan: 0 }, { start: 0, end: 0, before: 0, after: 1_000 * 50 }],
  ])("%s", (_, change, expected) => {
    expect(rowWindow({ ...base, ...change })).toEqual(expected);
  });

  it("keeps the full list's height at every offset", () => {
    for (let offset = -100; offset < 52_000; offset += 777) {
      const { start, end, before, after } = rowWindow({ ...base, offset, rowHeight: 37.5 });
      expect(before + (end - start) * 37.5 + after).toBeCloseTo(1_000 * 37.5);
      expect(end).toBeGreaterThanOrEqual(start);
    }
  });
});
