// The columns of a long table keep their widths while it scrolls. Laid out by content alone, they
// would follow whichever rows are drawn, and their edges would move under the user's eyes. Once,
// when its rows are first drawn, the table is laid out with rows taken across the whole list
// besides those in view (an old invoice's larger figures, a longer name further down), before
// anything is painted; the widths this gives are kept, as shares of the table's width, in a
// <colgroup> of the table's own. The headings stay over their cells, and a column whose drawn
// content still could not fit it widens rather than cutting it. Rows whose content cannot fit the
// block at all make the table wider than it: the table then keeps that width from the first rows
// on, scrolling sideways in its block, rather than squeezing its columns until such a row comes
// into view. Measured again when the table's block changes width (the window, the sidebar).
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

// How many rows across the list join those in view for the measure.
const SPREAD_ROWS = 40;

/** Indices spread evenly over a list of `count` rows, the first and the last included. */
export function spreadIndices(count: number, wanted = SPREAD_ROWS): number[] {
  if (count <= 0) return [];
  const taken = Math.min(count, wanted);
  if (taken === 1) return [0];
  return Array.from({ length: taken }, (_, step) => Math.round((step * (count - 1)) / (taken - 1)));
}

// A row with one cell per column, from which each column's width is read: the last heading row,
// else the first body row with no cell across columns.
function measuringRow(table: HTMLTableElement, columns: number): HTMLTableRowElement | null {
  const heads = [...table.querySelectorAll<HTMLTableRowElement>(":scope > thead > tr")].reverse();
  const rows = [...table.querySelectorAll<HTMLTableRowElement>(":scope > tbody > tr[data-index]")];
  return [...heads, ...rows].find((row) => row.cells.length === columns && [...row.cells].every((cell) => cell.colSpan === 1)) ?? null;
}

// Not laid out (a closed tab, a test without layout): nothing to measure yet.
const laidOut = (table: HTMLTableElement) => table.getBoundingClientRect().width > 0;

interface Fixed {
  group: HTMLTableColElement;
  table: HTMLTableElement;
  // The width of the table's block when the widths were read.
  blockWidth: number;
}

// `columns`: how many columns the table has; `count`: how many rows it lists, 0 while it shows the
// loading text, a failure or the empty text (which say nothing of the columns' widths); `samples`:
// for a list read in windows, the rows across it read for the measure, measured again once they
// come. Answers whether this render is the one that measures, which draws the rows across the list
// besides those in view.
export function useSteadyColumns(body: RefObject<HTMLTableSectionElement | null>, columns: number, count: number, samples?: unknown): boolean {
  const fixed = useRef<Fixed | null>(null);
  // No row gives one cell per column: the table keeps the browser's own layout.
  const unmeasurable = useRef(false);
  const [measuring, setMeasuring] = useState(false);
  const drawn = count > 0;

  const tableOf = () => {
    const table = body.current?.parentElement;
    return table instanceof HTMLTableElement ? table : null;
  };
  const release = () => {
    fixed.current?.group.remove();
    fixed.current?.table.style.removeProperty("min-width");
    fixed.current = null;
  };
  const fix = (table: HTMLTableElement) => {
    if (!laidOut(table)) return;
    const row = measuringRow(table, columns);
    const block = table.parentElement;
    unmeasurable.current = !row || !block;
    if (!row || !block) return;
    const tableWidth = table.getBoundingClientRect().width;
    const group = table.ownerDocument.createElement("colgroup");
    for (const cell of row.cells) {
      const column = table.ownerDocument.createElement("col");
      column.style.width = `${(cell.getBoundingClientRect().width / tableWidth) * 100}%`;
      group.append(column);
    }
    table.insertBefore(group, table.firstChild);
    if (tableWidth > block.clientWidth + 0.5) table.style.minWidth = `${tableWidth}px`;
    fixed.current = { group, table, blockWidth: block.clientWidth };
  };

  // Other columns, other widths.
  useLayoutEffect(
    () => () => {
      release();
      unmeasurable.current = false;
    },
    [columns],
  );

  // The render that draws the rows across the list reads the widths; the next one, still before
  // the paint, draws only the rows in view again. Asked for once the rows are first drawn, and
  // once a table not laid out yet is.
  const wanted = useRef(() => {});
  wanted.current = () => {
    const table = tableOf();
    if (drawn && !measuring && !fixed.current && !unmeasurable.current && table && laidOut(table)) setMeasuring(true);
  };
  useLayoutEffect(() => {
    const table = tableOf();
    if (!measuring || !drawn || !table) return wanted.current();
    release();
    fix(table);
    setMeasuring(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read in the render that drew the rows across the list
  }, [measuring, drawn, columns]);

  // Rows across a windowed list that arrive after its first rows were drawn: the widths are read again with them.
  useLayoutEffect(() => {
    if (fixed.current) setMeasuring(true);
  }, [samples]);

  // A block of another width lays its columns out again; the widths held until then stay until
  // the new ones are read.
  useLayoutEffect(() => {
    const block = tableOf()?.parentElement;
    if (!block || typeof ResizeObserver === "undefined") return release;
    const observer = new ResizeObserver(() => {
      if (fixed.current && Math.abs(block.clientWidth - fixed.current.blockWidth) >= 0.5) setMeasuring(true);
      else wanted.current();
    });
    observer.observe(block);
    return () => {
      observer.disconnect();
      release();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one watcher for the table's life
  }, []);

  return measuring && drawn;
}
