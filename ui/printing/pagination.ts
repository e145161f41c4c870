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

// Splits the lines into pages; exactly one page, the final one, is marked last, and it never holds
// more than its capacity. Every other page holds at least one line.
export function paginateLines<Line>(lines: readonly Line[], rowsPerPage: RowsPerPage): PageSlice<Line>[] {
  const firstSingle = capacity(rowsPerPage.firstPageSingle);
  const firstMulti = capacity(rowsPerPage.firstPageMulti);
  const next = capacity(rowsPerPage.nextPage);
  const last = capacity(rowsPerPage.lastPage);
  const total = lines.length;

  if (total <= firstSingle) return [{ lines: lines.slice(), padToRows: firstSingle, isLastPage: true, pageIndex: 0 }];

  // When everything would fit on a first page of several but not beside the closing blocks, the
  // first page keeps only what fits with them, so that the rest moves on.
  const firstTake = total <= firstMulti ? firstSingle : firstMulti;
  const pages: PageSlice<Line>[] = [
    { lines: lines.slice(0, firstTake), padToRows: firstTake, isLastPage: false, pageIndex: 0 },
  ];
  let position = firstTake;
  for (;;) {
    const left = total - position;
    if (left <= last) {
      pages.push({ lines: lines.slice(position), padToRows: last, isLastPage: true, pageIndex: pages.length });
      return pages;
    }
    const take = left <= next ? last : next;
    pages.push({ lines: lines.slice(position, position + take), padToRows: next, isLastPage: false, pageIndex: pages.length });
    position += take;
  }
}
