import { describe, expect, it } from "vitest";
import { computeRowsPerPage, defaultRowsPerPage, paginateLines, type RowsPerPage } from "./pagination";

const linesOf = (n: number) => Array.from({ length: n }, (_, i) => i);

describe("computeRowsPerPage", () => {
  it("uses the fallback heights for blocks that were not measured", () => {
    expect(computeRowsPerPage({})).toEqual({ firstPageSingle: 24, firstPageMulti: 29, nextPage: 36, lastPage: 31 });
    expect(computeRowsPerPage({ header: Number.NaN, totals: Number.POSITIVE_INFINITY })).toEqual(
      computeRowsPerPage({}),
    );
  });

  it("divides what the measured blocks leave into rows", () => {
    // usable 1046.93 − 12 slack; first single: 1034.93 − 200 − 100 − 30 − 150 − 60 = 494.93 → 19 − 3
    expect(
      computeRowsPerPage({ header: 200, "doc-top": 100, thead: 30, totals: 150, footer: 60, "cont-header": 40 }),
    ).toEqual({ firstPageSingle: 16, firstPageMulti: 25, nextPage: 35, lastPage: 27 });
  });

  it("never answers less than one row, however tall the blocks", () => {
    expect(computeRowsPerPage({ header: 5000, "cont-header": 5000 })).toEqual({
      firstPageSingle: 1,
      firstPageMulti: 1,
      nextPage: 1,
      lastPage: 1,
    });
  });
});

describe("paginateLines", () => {
  it.each<[number, number[]]>([
    [0, [0]],
    [15, [15]],
    [16, [15, 1]],
    [18, [15, 3]],
    [19, [18, 1]],
    [32, [18, 14]],
    [33, [18, 14, 1]],
    [39, [18, 14, 7]],
    [40, [18, 21, 1]],
    [53, [18, 21, 14]],
    [54, [18, 21, 14, 1]],
  ])("splits %i lines into %j with the default capacities", (n, sizes) => {
    const pages = paginateLines(linesOf(n), defaultRowsPerPage);
    expect(pages.map((p) => p.lines.length)).toEqual(sizes);
    expect(pages.map((p) => p.pageIndex)).toEqual(sizes.map((_, i) => i));
  });

  it("pads a single page to its capacity, a multi-page last page to lastPage, the first page to what it took", () => {
    expect(paginateLines([], defaultRowsPerPage)).toEqual([{ lines: [], padToRows: 15, isLastPage: true, pageIndex: 0 }]);
    expect(paginateLines(linesOf(18), defaultRowsPerPage).map((p) => p.padToRows)).toEqual([15, 14]);
    expect(paginateLines(linesOf(54), defaultRowsPerPage).map((p) => p.padToRows)).toEqual([18, 21, 21, 14]);
  });

  const capacitySets: RowsPerPage[] = [
    defaultRowsPerPage,
    { firstPageSingle: 24, firstPageMulti: 29, nextPage: 36, lastPage: 31 },
    { firstPageSingle: 1, firstPageMulti: 1, nextPage: 1, lastPage: 1 },
    { firstPageSingle: 20, firstPageMulti: 10, nextPage: 5, lastPage: 9 }, // inverted sizes
    { firstPageSingle: 3, firstPageMulti: 3, nextPage: 2, lastPage: 2 },
  ];

  it.each(capacitySets)("keeps its invariants over 0..200 lines with %o", (rows) => {
    for (let n = 0; n <= 200; n++) {
      const lines = linesOf(n);
      const pages = paginateLines(lines, rows);
      expect(pages.flatMap((p) => p.lines)).toEqual(lines);
      expect(pages.filter((p) => p.isLastPage)).toHaveLength(1);
      const final = pages[pages.length - 1];
      expect(final.isLastPage).toBe(true);
      expect(final.lines.length).toBeLessThanOrEqual(pages.length === 1 ? rows.firstPageSingle : rows.lastPage);
      for (const page of pages.slice(0, -1)) expect(page.lines.length).toBeGreaterThan(0);
      expect(pages.map((p) => p.pageIndex)).toEqual(pages.map((_, i) => i));
    }
  });

  it("clamps bad capacities to whole numbers of at least 1 instead of looping", () => {
    const bad: RowsPerPage = { firstPageSingle: 0, firstPageMulti: -4, nextPage: Number.NaN, lastPage: 0.5 };
    const pages = paginateLines(linesOf(3), bad);
    expect(pages.map((p) => p.lines.length)).toEqual([1, 1, 1]);
    expect(paginateLines(linesOf(7), { ...defaultRowsPerPage, nextPage: 2.9, lastPage: 2.9 }).map((p) => p.lines.length)).toEqual([
      7,
    ]);
    expect(
      paginateLines(linesOf(30), { firstPageSingle: 2.5, firstPageMulti: 4.7, nextPage: 3.2, lastPage: 2.9 }).map(
        (p) => p.lines.length,
      ),
    ).toEqual([4, 3, 3, 3, 3, 3, 3, 3, 3, 2]);
  });

  it("answers the same pages for the same input without changing it", () => {
    const lines = linesOf(40);
    expect(paginateLines(lines, defaultRowsPerPage)).toEqual(paginateLines(lines, defaultRowsPerPage));
    expect(lines).toEqual(linesOf(40));
  });
});
