// Which rows of a long list to render: those in the scroll viewport and `overscan` rows on each
// side, with the heights left to the rows above and below so the scroll bar keeps the full list's
// length. Rows are taken as all of one height.
export interface RowWindow {
  start: number; // first rendered row
  end: number; // one past the last rendered row
  before: number; // height, in pixels, standing for the rows above `start`
  after: number; // the same for the rows from `end` on
}

export interface RowWindowInput {
  count: number;
  rowHeight: number;
  offset: number; // how far the viewport's top lies below the first row's top (negative above it)
  viewportHeight: number;
  overscan: number;
}

export function rowWindow({ count, rowHeight, offset, viewportHeight, overscan }: RowWindowInput): RowWindow {
  const height = rowHeight > 0 ? rowHeight : 1;
  const clamp = (index: number) => Math.min(count, Math.max(0, index));
  const start = clamp(Math.floor(offset / height) - overscan);
  const end = Math.max(start, clamp(Math.ceil((offset + Math.max(0, viewportHeight)) / height) + overscan));
  return { start, end, before: start * height, after: (count - end) * height };
}

export const sameRowWindow = (a: RowWindow, b: RowWindow) =>
  a.start === b.start && a.end === b.end && a.before === b.before && a.after === b.after;
