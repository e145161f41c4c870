// How many line rows fit on each kind of A4 page, and the split of a document's lines into pages.
// The first page carries the company header and title block, later pages a continuation header,
// and only the last page the closing blocks (totals, amount in words, signature footer).

export const pageContentHeightMm = 277;
export const pxPerMm = 96 / 25.4;
export const rowHeightPx = 25;
export const rowSafetyMargin = 3;
// CSS pixels taken off every available height before it is divided into rows.
const slackPx = 12;

// Row capacities; each a whole number of at least 1.
export interface RowsPerPage {
  firstPageSingle: number; // a first page that is also the last
  firstPageMulti: number; // a first page followed by others
  nextPage: number; // a middle page
  lastPage: number; // a last page after the first
}

export const defaultRowsPerPage: Readonly<RowsPerPage> = Object.freeze({
  firstPageSingle: 15,
  firstPageMulti: 18,
  nextPage: 21,
  lastPage: 14,
});

// The measured blocks, by the value of their `data-measure` attribute.
export type MeasuredBlock = "header" | "doc-top" | "thead" | "totals" | "footer" | "cont-header";
export type MeasuredBlockHeights = Partial<Record<MeasuredBlock, number>>;

// Heights in CSS pixels used for a block that could not be measured.
export const fallbackBlockHeights: Readonly<Record<MeasuredBlock, number>> = Object.freeze({
  header: 120,
  "doc-top": 80,
  thead: 24,
  totals: 80,
  footer: 48,
  "cont-header": 28,
});

function rowsIn(heightPx: number): number {
  const rows = Math.floor(heightPx / rowHeightPx) - rowSafetyMargin;
  return Number.isNaN(rows) ? 1 : Math.max(1, rows);
}

// Capacities from the measured block heights (CSS pixels, fractional); a missing or non-finite
// height takes its fallback.
export function computeRowsPerPage(measured: MeasuredBlockHeights): RowsPerPage {
  const height = (block: MeasuredBlock) => {
    const value = measured[block];
    return typeof value === "number" && Number.isFinite(value) ? value : fallbackBlockHeights[block];
  };
  const usable = pageContentHeightMm * pxPerMm - slackPx;
  const closing = height("totals") + height("footer");
  const firstTop = height("header") + height("doc-top") + height("thead");
  const nextTop = height("cont-header") + height("thead");
  return {
    firstPageSingle: rowsIn(usable - firstTop - closing),
    firstPageMulti: rowsIn(usable - firstTop),
    nextPage: rowsIn(usable - nextTop),
    lastPage: rowsIn(usable - nextTop - closing),
  };
}

// One printed page's share of the lines.
export interface PageSlice<Line> {
  lines: Line[];
  padToRows: number; // rows the table is filled up to; used on the last page only
  isLastPage: boolean;
  pageIndex: number;
}

// Whole numbers of at least 1, so that a bad measurement can never make the split loop forever.
function capacity(value: number): number {
  return Number.isNaN(value) ? 1 : Math.max(1, Math.floor(value));
}

// How many row heights each line takes, from the measured heights of its rendered row: a row whose
// designation wraps is taller than one row, and counting it as one would push the page's closing
// blocks past the bottom of the sheet. A missing or unusable height counts as one row.
export function rowUnitsOf(heightsPx: readonly (number | undefined)[]): number[] {
  return heightsPx.map((height) =>
    typeof height === "number" && Number.isFinite(height) && height > 0 ? Math.max(1, Math.ceil(height / rowHeightPx - 0.01)) : 1,
  );
}

// Splits the lines into pages; exactly one page, the final one, is marked last, and it never holds
// more than its capacity. Every other page holds at least one line. Capacities count rows; each
// line takes its `rowUnits` entry (1 when not given), so with one row per line the split is by
// line count, and `padToRows` is lowered by the extra rows of the page's tall lines, so that the
// page's table is filled up to its capacity.
export function paginateLines<Line>(
  lines: readonly Line[],
  rowsPerPage: RowsPerPage,
  rowUnits?: readonly number[],
): PageSlice<Line>[] {
  const firstSingle = capacity(rowsPerPage.firstPageSingle);
  const firstMulti = capacity(rowsPerPage.firstPageMulti);
  const next = capacity(rowsPerPage.nextPage);
  const last = capacity(rowsPerPage.lastPage);
  const units = lines.map((_, index) => capacity(rowUnits?.[index] ?? 1));
  const unitsBetween = (from: number, to: number) => units.slice(from, to).reduce((sum, u) => sum + u, 0);
  // Lines from `from` that fit in `rows`; at least one, so that the split always moves on.
  const fitting = (from: number, rows: number) => {
    let end = from;
    let used = 0;
    while (end < lines.length && used + units[end] <= rows) used += units[end++];
    return Math.max(end, Math.min(from + 1, lines.length));
  };
  const slice = (from: number, to: number, padToRows: number, isLastPage: boolean, pageIndex: number) => ({
    lines: lines.slice(from, to),
    padToRows: padToRows - (unitsBetween(from, to) - (to - from)),
    isLastPage,
    pageIndex,
  });
  const total = unitsBetween(0, lines.length);

  if (total <= firstSingle) return [slice(0, lines.length, firstSingle, true, 0)];

  // When everything would fit on a first page of several but not beside the closing blocks, the
  // first page keeps only what fits with them, so that the rest moves on.
  const firstEnd = fitting(0, total <= firstMulti ? firstSingle : firstMulti);
  const pages: PageSlice<Line>[] = [slice(0, firstEnd, firstEnd, false, 0)];
  pages[0].padToRows = firstEnd;
  let position = firstEnd;
  for (;;) {
    const left = unitsBetween(position, lines.length);
    if (left <= last) {
      pages.push(slice(position, lines.length, last, true, pages.length));
      return pages;
    }
    const end = fitting(position, left <= next ? last : next);
    pages.push(slice(position, end, next, false, pages.length));
    position = end;
  }
}
