// The columns of a long table keep their widths while it scrolls. Laid out by content alone, they
// would follow whichever rows are drawn, and their edges would move under the user's eyes. The
// widths that the first rows drawn give are kept, as shares of the table's width, in a <colgroup>
// of the table's own: the headings stay over their cells, and a column whose drawn content could
// not fit it still widens rather than cutting it. Measured again when the table's block changes
// width (the window, the sidebar).
import { useLayoutEffect, useRef, type RefObject } from "react";

// A row with one cell per column, from which each column's width is read: the last heading row,
// else the first body row drawn with no cell across columns.
function measuringRow(table: HTMLTableElement, columns: number): HTMLTableRowElement | null {
  const heads = [...table.querySelectorAll<HTMLTableRowElement>(":scope > thead > tr")].reverse();
  const drawn = [...table.querySelectorAll<HTMLTableRowElement>(":scope > tbody > tr[data-index]")];
  return [...heads, ...drawn].find((row) => row.cells.length === columns && [...row.cells].every((cell) => cell.colSpan === 1)) ?? null;
}

interface Fixed {
  group: HTMLTableColElement;
  // The width of the table's block when the widths were read.
  blockWidth: number;
}

// `columns`: how many columns the table has; `drawn`: whether its rows are drawn (not the loading
// text, a failure or the empty text, which say nothing of the columns' widths).
export function useSteadyColumns(body: RefObject<HTMLTableSectionElement | null>, columns: number, drawn: boolean): void {
  const fixed = useRef<Fixed | null>(null);
  const now = useRef({ columns, drawn });
  now.current = { columns, drawn };

  const release = () => {
    fixed.current?.group.remove();
    fixed.current = null;
  };
  const fix = (table: HTMLTableElement) => {
    const block = table.parentElement;
    const row = measuringRow(table, now.current.columns);
    const tableWidth = table.getBoundingClientRect().width;
    // Not laid out (a closed tab, a test without layout): read at the next chance.
    if (!block || !row || tableWidth <= 0) return;
    const group = table.ownerDocument.createElement("colgroup");
    for (const cell of row.cells) {
      const column = table.ownerDocument.createElement("col");
      column.style.width = `${(cell.getBoundingClientRect().width / tableWidth) * 100}%`;
      group.append(column);
    }
    table.insertBefore(group, table.firstChild);
    fixed.current = { group, blockWidth: block.clientWidth };
  };
  const tableOf = () => {
    const table = body.current?.parentElement;
    return table instanceof HTMLTableElement ? table : null;
  };

  // Other columns, other widths.
  useLayoutEffect(() => release, [columns]);
  // The first rows drawn give the widths.
  useLayoutEffect(() => {
    const table = tableOf();
    if (drawn && !fixed.current && table) fix(table);
  });

  useLayoutEffect(() => {
    const block = tableOf()?.parentElement;
    if (!block || typeof ResizeObserver === "undefined") return release;
    const observer = new ResizeObserver(() => {
      const table = tableOf();
      if (!table) return;
      if (fixed.current && Math.abs(block.clientWidth - fixed.current.blockWidth) >= 0.5) release();
      if (now.current.drawn && !fixed.current) fix(table);
    });
    observer.observe(block);
    return () => {
      observer.disconnect();
      release();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one watcher for the table's life
  }, []);
}
