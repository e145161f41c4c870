// The body of a table that grows with the books (a list page, a picker, a statement, a history).
// Only the rows in view, and a margin of rows around them, are in the document: spacer rows above
// and below stand for the others and keep the scroll length, so 50,000 rows open, scroll and go as
// fast as 50. It scrolls with whatever scrolls the table (the workspace's main area, a dialog's
// content); rows may differ in height, each rendered row is measured. In place of the rows it shows
// the failed read, the loading text or the empty text (./readFailure.tsx).
//
// Where the list has a selection, the caller owns it (`selectedIndex`, `onSelect`): a click selects
// a row, arrows, Page Up/Down, Home and End move the selection and scroll it into view, Enter and a
// double click call `onActivate` on the selected row. Keys typed in a search field above the
// table reach it through `handleRef.current.keyDown`. A list filtered by what is typed may still
// draw the rows of an earlier text (useFilteredRows): keys, clicks and the selection act on the rows
// of the text now typed (`currentRows`), so a choice is never made from rows drawn for another.
//
// A list that grows with the books gives `list` in place of `rows` (./useListSource.ts): the home
// then asks it for the rows in view as the user scrolls, and draws a blank row, marked busy, for a
// row whose window is not read yet. Such a list has no selection. While it is read again past a
// moment (`list.reloading`), the body says so: its loading text in place of the rows where the
// list's screen shows it whenever the list is read (`reloadShows`), else the earlier rows dimmed
// and marked busy, taking no click and no key that presses one of their controls, since they are
// no longer the rows of the criteria in force.
import {
  Fragment,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type Key,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type Ref,
  useSyncExternalStore,
} from "react";
import { measureElement, observeElementOffset, observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { mergeClassNames } from "./classNames";
import { keepsEdgeKeys, useEdgeKeys } from "./edgeKeys";
import { ListTableRows } from "./readFailure";
import { rowAfterKey } from "./rowKeys";
import { isDocumentScroller, offsetWithin, scrollEventTarget, scrolledContent, scrollingAncestor } from "./scrollingAncestor";
import { spreadIndices, useSteadyColumns } from "./steadyColumns";
import { TableBody, TableCell, TableRow, TableSpacerRow } from "./table";
import type { WindowedRows } from "./useListSource";

/** What the home gives each rendered row: spread it onto the row's <tr> (TableRow). */
export interface LongTableRowProps {
  ref: (row: HTMLTableRowElement | null) => void;
  "data-index": number;
  "aria-rowindex": number;
  "aria-selected"?: boolean;
  "data-state"?: "selected";
}

export interface LongTableHandle {
  /** Takes a key typed elsewhere (a search field) as if typed on the table; true when it did. */
  keyDown: (event: KeyboardEvent) => boolean;
  scrollToRow: (index: number) => void;
}

export interface LongTableBodyProps<R> {
  /** Every row of the list, as filtered and ordered; only those in view are rendered. */
  rows?: readonly R[];
  /** A list read in windows, in place of `rows`. */
  list?: WindowedRows<R>;
  rowKey: (row: R) => Key;
  /** One <tr> for `row`, with `rowProps` spread onto it; a memoised row component keeps scrolling cheap. */
  renderRow: (row: R, index: number, rowProps: LongTableRowProps) => ReactNode;
  colSpan: number;
  /** Shown in one row when there is no row to show. */
  emptyText: ReactNode;
  emptyClassName?: string;
  /** The reason of the failed read, or null. */
  failure?: string | null;
  onRetry?: () => unknown;
  loading?: boolean;
  loadingText?: string;
  /** What a windowed list shows while it is read again past a moment: its loading text in place of
   *  the rows, or the earlier rows dimmed (the default; with no earlier row, the loading text). */
  reloadShows?: "loading text" | "dimmed rows";
  /** A first guess of a row's height, in pixels, before rows are measured. */
  estimatedRowHeight?: number;
  /** The rows of the criteria now in force, where `rows` may still be drawn for earlier ones. */
  currentRows?: () => readonly R[];
  /** The selected row's index in the current rows; reset it as the criteria change, so that a
   *  keystroke's render does not filter at once to mark it. */
  selectedIndex?: number | null;
  onSelect?: (index: number) => void;
  onActivate?: (row: R, index: number) => void;
  className?: string;
  handleRef?: Ref<LongTableHandle>;
}

// Rows rendered beyond each edge of the view: enough that a quick scroll does not show a blank.
const OVERSCAN = 10;
const NO_FAILURE_RETRY = () => undefined;
const UNMEASURED_ROW = () => undefined;
const NO_ROWS: never[] = [];
const NO_SUBSCRIPTION = () => () => undefined;
const NO_VERSION = () => 0;
// How many measured rows make the estimate of the others.
const SAMPLED_ROWS = 40;

// The scroll offset of the table's scroller, the document's included (whose scroll events go to the
// document rather than to its scrolling element).
function observeOffset(instance: Virtualizer<HTMLElement, HTMLTableRowElement>, onOffset: (offset: number, isScrolling: boolean) => void) {
  const scroller = instance.scrollElement;
  if (!scroller || scrollEventTarget(scroller) === scroller) return observeElementOffset(instance, onOffset);
  const target = scrollEventTarget(scroller);
  const report = () => onOffset(scroller.scrollTop, false);
  report();
  target.addEventListener("scroll", report, { passive: true });
  return () => target.removeEventListener("scroll", report);
}

// Written only when it changes: a table drawn again with the same rows changes nothing in the document.
function setOrRemoveAttribute(element: Element, name: string, value: string | null) {
  if (element.getAttribute(name) === value) return;
  if (value === null) element.removeAttribute(name);
  else element.setAttribute(name, value);
}

// The place of a row whose window is not read yet: as high as a row is taken to be.
function UnreadRow({ index, height, colSpan, rowIndex }: { index: number; height: number; colSpan: number; rowIndex: number }) {
  return (
    <TableRow data-index={index} aria-rowindex={rowIndex} aria-busy="true" style={{ height }}>
      <TableCell colSpan={colSpan} />
    </TableRow>
  );
}

export function LongTableBody<R>({
  rows: givenRows,
  list,
  rowKey,
  renderRow,
  colSpan,
  emptyText,
  emptyClassName,
  failure = null,
  onRetry = NO_FAILURE_RETRY,
  loading = false,
  loadingText,
  reloadShows = "dimmed rows",
  estimatedRowHeight = 49,
  currentRows,
  selectedIndex = null,
  onSelect,
  onActivate,
  className,
  handleRef,
}: LongTableBodyProps<R>) {
  const body = useRef<HTMLTableSectionElement>(null);
  const [layout, setLayout] = useState<{ margin: number; stickyHead: number; headRows: number; scroller: HTMLElement | null }>({
    margin: 0,
    stickyHead: 0,
    headRows: 1,
    scroller: null,
  });
  const sample = useRef({ total: 0, count: 0 });
  const rows = givenRows ?? NO_ROWS;
  // A windowed list's rows arrive as the user scrolls: this body draws again, the page does not.
  useSyncExternalStore(list?.subscribeRows ?? NO_SUBSCRIPTION, list?.rowsVersion ?? NO_VERSION, list?.rowsVersion ?? NO_VERSION);
  const reloading = list?.reloading ?? false;
  const hasRows = failure === null && !loading && (list ? list.count : rows.length) > 0;
  // Read again past a moment: the earlier rows stay only to be dimmed; an earlier failure or empty
  // text gives way to the loading text.
  const dimmed = reloading && hasRows && reloadShows === "dimmed rows";
  const listed = hasRows && (!reloading || dimmed);
  const count = listed ? (list ? list.count : rows.length) : 0;

  // The key function follows the rows without making every render look like a new list; a
  // windowed list keys its places, whose rows are read as they come into view.
  const rowsRef = useRef(rows);
  const rowKeyRef = useRef(rowKey);
  rowsRef.current = rows;
  rowKeyRef.current = rowKey;
  const windowed = list !== undefined;
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a new list of rows is a new key function
  const itemKey = useCallback((index: number) => (windowed ? index : rowKeyRef.current(rowsRef.current[index])), [rows, windowed]);

  const virtualizer = useVirtualizer<HTMLElement, HTMLTableRowElement>({
    count,
    // Found again after each render of the body (see below); looked for here only before that.
    getScrollElement: () => layout.scroller ?? (body.current ? scrollingAncestor(body.current) : null),
    // Rows not rendered yet are taken as high as the first rows measured, so the scroll length
    // hardly moves as the user scrolls into them.
    estimateSize: () => (sample.current.count > 0 ? sample.current.total / sample.current.count : estimatedRowHeight),
    getItemKey: itemKey,
    overscan: OVERSCAN,
    scrollMargin: layout.margin,
    scrollPaddingStart: layout.stickyHead,
    observeElementOffset: observeOffset,
    // A row not laid out (no height) keeps its estimate rather than collapsing the list onto it.
    measureElement: (row, entry, instance) => {
      const size = measureElement(row, entry, instance);
      if (!size) return estimatedRowHeight;
      if (sample.current.count < SAMPLED_ROWS) sample.current = { total: sample.current.total + size, count: sample.current.count + 1 };
      return size;
    },
    // The document shows the window's height of itself; a scroller not laid out yet counts as tall
    // as the window rather than as showing no row.
    observeElementRect: (instance, onRect) =>
      observeElementRect(instance, (rect) =>
        onRect(rect.height > 0 && instance.scrollElement && !isDocumentScroller(instance.scrollElement) ? rect : { width: rect.width, height: window.innerHeight }),
      ),
  });

  // Where the body lies in its scroller, the header rows and a sticky header's height, and the
  // table's row count over all rows. Read after every render and whenever the scroller's content
  // changes size (content above the table may grow without this body rendering again).
  const measureLayout = useRef(() => {});
  useLayoutEffect(() => {
    const element = body.current;
    const table = element?.parentElement;
    if (!element || !table) return;
    const head = table.querySelector<HTMLElement>(":scope > thead");
    const headRows = head ? head.querySelectorAll(":scope > tr").length : 0;
    head?.querySelectorAll(":scope > tr").forEach((row, index) => setOrRemoveAttribute(row, "aria-rowindex", listed ? String(index + 1) : null));
    setOrRemoveAttribute(table, "aria-rowcount", listed ? String(count + headRows) : null);

    const scroller = scrollingAncestor(element);
    measureLayout.current = () => {
      const margin = offsetWithin(element, scroller);
      const stickyHead = head && getComputedStyle(head).position === "sticky" ? head.offsetHeight : 0;
      setLayout((known) =>
        Math.abs(known.margin - margin) < 0.5 && known.stickyHead === stickyHead && known.headRows === headRows && known.scroller === scroller
          ? known
          : { margin, stickyHead, headRows, scroller },
      );
    };
    measureLayout.current();
  });
  // One watcher of the scroller's content for as long as the table scrolls in it.
  const { scroller } = layout;
  useLayoutEffect(() => {
    const content = scroller && scrolledContent(scroller);
    if (!content || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measureLayout.current());
    observer.observe(content);
    return () => observer.disconnect();
  }, [scroller]);

  // Rows across the list drawn besides those in view, during the one render that measures the columns.
  const measuring = useSteadyColumns(body, colSpan, count, list?.spread);

  const items = virtualizer.getVirtualItems();
  // A windowed list reads the rows now in view.
  const firstInView = items.length > 0 ? items[0].index : 0;
  const lastInView = items.length > 0 ? items[items.length - 1].index : 0;
  useEffect(() => {
    if (listed) list?.need(firstInView, lastInView);
  }, [list, listed, firstInView, lastInView]);
  const measuredRows: { index: number; row: R }[] = !measuring
    ? []
    : list
      ? list.spread.map(({ position, row }) => ({ index: position, row }))
      : spreadIndices(count).map((index) => ({ index, row: rows[index] }));
  const margin = virtualizer.options.scrollMargin;
  const before = items.length > 0 ? items[0].start - margin : 0;
  const after = items.length > 0 ? virtualizer.getTotalSize() - (items[items.length - 1].end - margin) : 0;

  // The page's own Home and End land on the scroller's very top and bottom.
  useEdgeKeys(layout.scroller, listed, (edge) => (edge === "start" ? virtualizer.scrollToOffset(0) : virtualizer.scrollToEnd()));

  const scrollToRow = (index: number) => virtualizer.scrollToIndex(index, { align: "auto" });
  const pageSize = () => {
    const view = (virtualizer.scrollRect?.height ?? 0) - layout.stickyHead;
    const rowHeight = count > 0 ? virtualizer.getTotalSize() / count : estimatedRowHeight;
    return Math.floor(view / Math.max(1, rowHeight));
  };
  const rowsNow = () => (list ? NO_ROWS : currentRows ? currentRows() : rows);
  // The last selection made here, until the caller's `selectedIndex` shows it: a key that follows
  // before React draws again moves on from it, on the rows it was made in.
  const made = useRef<{ rows: readonly R[]; index: number } | null>(null);
  useLayoutEffect(() => {
    made.current = null;
  }, [selectedIndex]);
  const selectionIn = (now: readonly R[]) => (made.current?.rows === now ? made.current.index : selectedIndex);
  // A selection among rows not drawn yet is scrolled to once they are.
  const scrollWhenDrawn = useRef<{ rows: readonly R[]; index: number } | null>(null);
  useLayoutEffect(() => {
    const wanted = scrollWhenDrawn.current;
    if (wanted?.rows !== rows) return;
    scrollWhenDrawn.current = null;
    virtualizer.scrollToIndex(wanted.index, { align: "auto" });
  }, [rows, virtualizer]);
  const select = (now: readonly R[], index: number) => {
    made.current = { rows: now, index };
    onSelect?.(index);
  };

  const keyDown = (event: KeyboardEvent): boolean => {
    const now = failure === null && !loading ? rowsNow() : [];
    if (now.length === 0) return false;
    const selected = selectionIn(now);
    if (event.key === "Enter") {
      if (!onActivate || selected === null || selected >= now.length) return false;
      event.preventDefault();
      onActivate(now[selected], selected);
      return true;
    }
    // Home and End in a text field move its caret.
    if (!onSelect || ((event.key === "Home" || event.key === "End") && keepsEdgeKeys(event.target))) return false;
    const next = rowAfterKey(event.key, selected, now.length, pageSize());
    if (next === null) return false;
    event.preventDefault();
    select(now, next);
    if (now === rows) scrollToRow(next);
    else scrollWhenDrawn.current = { rows: now, index: next };
    return true;
  };
  useImperativeHandle(handleRef, () => ({ keyDown, scrollToRow }));

  // Clicks are caught once on the body and given to the row they fell on, found among the current
  // rows (a drawn row the text now typed leaves out takes no click).
  const onRow = (act: ((now: readonly R[], index: number) => void) | undefined) =>
    act &&
    ((event: MouseEvent) => {
      const row = (event.target as Element).closest<HTMLElement>("tr[data-index]");
      if (!row || !body.current?.contains(row)) return;
      const drawn = Number(row.dataset.index);
      const now = rowsNow();
      if (now === rows) return act(now, drawn);
      const key = rowKey(rows[drawn]);
      const index = now.findIndex((each) => rowKey(each) === key);
      if (index >= 0) act(now, index);
    });
  // The selected row is marked among the drawn rows, where they lag, by its key.
  const selectedRow = selectedIndex === null ? undefined : rowsNow()[selectedIndex];
  const selectedKey = selectedRow === undefined ? null : rowKey(selectedRow);
  const isSelected = (index: number) => selectedKey !== null && !list && rowKey(rows[index]) === selectedKey;
  const selectable = onSelect !== undefined;
  // A dimmed row takes no pointer (no hover, no click), and a button of it pressed from the
  // keyboard, which clicks it, acts on nothing; the focus stays where it is, for the rows that come.
  const refuseWhileDimmed = dimmed
    ? (event: MouseEvent) => {
        event.preventDefault();
        event.stopPropagation();
      }
    : undefined;

  return (
    <TableBody
      ref={body}
      className={mergeClassNames(selectable && "outline-none", dimmed && "pointer-events-none opacity-50", className)}
      aria-busy={reloading ? true : undefined}
      tabIndex={selectable ? 0 : undefined}
      onKeyDown={selectable || onActivate ? (event) => void keyDown(event) : undefined}
      onClickCapture={refuseWhileDimmed}
      onDoubleClickCapture={refuseWhileDimmed}
      onClick={onRow(onSelect && select)}
      onDoubleClick={onRow(onActivate && ((now, index) => onActivate(now[index], index)))}
    >
      <ListTableRows
        colSpan={colSpan}
        failure={reloading ? null : failure}
        onRetry={onRetry}
        loading={loading || (reloading && !dimmed)}
        loadingText={loadingText}
        emptyText={emptyText}
        emptyClassName={emptyClassName}
      >
        {listed && (
          <>
            <TableSpacerRow height={before} colSpan={colSpan} />
            {items.map((item) => {
              const selected = isSelected(item.index);
              const rowProps: LongTableRowProps = {
                ref: virtualizer.measureElement,
                "data-index": item.index,
                "aria-rowindex": layout.headRows + item.index + 1,
                ...(selected ? { "aria-selected": true, "data-state": "selected" } : {}),
              };
              if (!list) return <Fragment key={item.key}>{renderRow(rows[item.index], item.index, rowProps)}</Fragment>;
              const row = list.rowAt(item.index);
              if (row === undefined)
                return (
                  <UnreadRow
                    key={`unread-${item.index}`}
                    index={item.index}
                    height={item.size}
                    colSpan={colSpan}
                    rowIndex={rowProps["aria-rowindex"]}
                  />
                );
              return <Fragment key={`row-${String(rowKey(row))}`}>{renderRow(row, item.index, rowProps)}</Fragment>;
            })}
            <TableSpacerRow height={after} colSpan={colSpan} />
            {measuredRows
              .filter(({ index }) => !items.some((item) => item.index === index))
              .map(({ index, row }) => (
                <Fragment key={`measured-${String(rowKey(row))}`}>
                  {renderRow(row, index, { ref: UNMEASURED_ROW, "data-index": index, "aria-rowindex": layout.headRows + index + 1 })}
                </Fragment>
              ))}
          </>
        )}
      </ListTableRows>
    </TableBody>
  );
}
