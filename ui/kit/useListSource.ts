// The rows of a list read from its source a window at a time (../data/listQuery.ts): when the list
// opens, and whenever its criteria change (a new source), its summary and the windows in view are
// read together and drawn together; scrolling reads the windows it reaches. Until the answers for
// new criteria are in, the rows of the earlier ones stay drawn, and only the latest criteria's
// answers are ever drawn; an answer that takes longer than a moment (RELOAD_NOTICE_MS) turns the
// list to `reloading`, so that the table says it reads again and no count of the earlier criteria
// is given as current. A list may wait before it reads new criteria (filters read once typing
// pauses): the moment counts from the change, not from the read, so the wait never leaves the
// earlier answer unmarked longer. `reload` reads again what the criteria keep, the view where it
// is (after a row was saved, paid or deleted). The rows holding the list's widest values are read
// once, for the table's column widths (./steadyColumns.ts). A failed read shows its reason where
// the rows would be.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { ListSource, ListSummary, PlacedRow } from "../data/listQuery";
import { failureText, READ_FAILED } from "../host/failureText";

/** Rows read in one go; a window of rows is read whole. */
export const WINDOW_ROWS = 100;
// Windows kept while the user scrolls far; the farthest from the view go first.
const WINDOWS_KEPT = 24;
// Rows read beyond each edge of the view the table reports, so that the window the user scrolls
// towards is read before it comes into view, and a view across two windows reads both in one go.
const MARGIN_ROWS = 50;
/** How long an answer for new criteria may take before the list says it reads again: a quicker one
 *  is drawn without the list flickering through a loading state. */
export const RELOAD_NOTICE_MS = 300;

/** What the long table draws: how many rows, those read so far, and how to ask for more. */
export interface WindowedRows<R> {
  count: number;
  /** The row at `index`, or undefined while its window is not read. */
  rowAt: (index: number) => R | undefined;
  /** Asks for the rows from `first` to `last` (both included), the rows in view. */
  need: (first: number, last: number) => void;
  /** The rows holding the list's widest values, for the widths of its columns. */
  spread: readonly PlacedRow<R>[];
  /** Tells `listener` when the rows of a window arrive; the list itself stays the same, so that
   *  scrolling draws the table again, not the page around it. */
  subscribeRows: (listener: () => void) => () => void;
  /** Changes whenever the rows of a window arrive. */
  rowsVersion: () => number;
  /** The list is read again (new criteria, or after an action) and its answer has not come within
   *  RELOAD_NOTICE_MS: what is drawn is the earlier answer. */
  reloading: boolean;
}

/** How long a list waits before it reads new criteria; a newer change within the wait restarts it. */
export interface ListWait {
  waitMs: number;
  /** The first criteria after none (the screen opening) wait too; else they are read at once. */
  waitOnOpening?: boolean;
}

export interface SourcedList<R, F> {
  list: WindowedRows<R>;
  /** What the list's count line states: the count and the footer's figures over every row the
   *  criteria in force keep. Null while there is none to state: before the first answer, after a
   *  failed read, and while the list is `reloading` (the earlier count is not the current one). */
  summary: ListSummary<F> | null;
  failure: string | null;
  /** Until the first answer: the list says it loads rather than that it is empty. */
  loading: boolean;
  reload: () => Promise<void>;
}

interface Drawn<R, F> {
  count: number;
  figures: F | undefined;
  windows: Map<number, R[]>;
  failure: string | null;
  loading: boolean;
  reloading: boolean;
}

const windowOf = (index: number) => Math.floor(index / WINDOW_ROWS);

// Ascending window numbers, as runs of consecutive ones.
function consecutiveRuns(windows: readonly number[]): number[][] {
  const runs: number[][] = [];
  for (const window of windows) {
    const run = runs[runs.length - 1];
    if (run && run[run.length - 1] === window - 1) run.push(window);
    else runs.push([window]);
  }
  return runs;
}

// One list's reads. Each load is a generation; answers of an older generation are dropped.
class ListReader<R, F> {
  private source: ListSource<R, F> | null = null;
  private generation = 0;
  private drawn: Drawn<R, F> = { count: 0, figures: undefined, windows: new Map(), failure: null, loading: true, reloading: false };
  // The generation whose answer is drawn; until it is the latest, the windows drawn belong to
  // earlier criteria and none is read for them.
  private answered = 0;
  // Runs out when the latest criteria's answer takes too long (RELOAD_NOTICE_MS).
  private notice: ReturnType<typeof setTimeout> | undefined;
  // The criteria the screen gives now, null for none (a dialog closed); and the wait of the
  // latest ones before they are read, counted in the notice's time.
  private followed: ListSource<R, F> | null = null;
  private waiting: ReturnType<typeof setTimeout> | undefined;
  private pending = new Set<number>();
  // The rows in view, with the margin once the table has told them (before, the first window).
  private view = { first: 0, last: 0 };
  private spread: readonly PlacedRow<R>[] = [];
  private spreadAsked = false;
  private loop: Promise<void> | null = null;
  private listeners = new Set<() => void>();
  private rowListeners = new Set<() => void>();
  private rowsRead = 0;
  private snapshot: SourcedList<R, F>;

  constructor(
    private readonly what: string,
    private readonly failureLog: string,
    private readonly reloadList: () => Promise<void>,
  ) {
    this.snapshot = this.makeSnapshot();
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = () => this.snapshot;

  private publish(drawn: Drawn<R, F>) {
    this.drawn = drawn;
    this.snapshot = this.makeSnapshot();
    for (const listener of this.listeners) listener();
  }

  // Windows read as the user scrolls: only the table is told.
  private publishRows(windows: Map<number, R[]>) {
    this.drawn = { ...this.drawn, windows };
    this.rowsRead++;
    for (const listener of this.rowListeners) listener();
  }

  private subscribeRows = (listener: () => void) => {
    this.rowListeners.add(listener);
    return () => this.rowListeners.delete(listener);
  };

  private makeSnapshot(): SourcedList<R, F> {
    const { count, figures, failure, loading, reloading } = this.drawn;
    const list: WindowedRows<R> = {
      count,
      rowAt: (index) => this.drawn.windows.get(windowOf(index))?.[index % WINDOW_ROWS],
      need: (first, last) => this.need(first, last),
      spread: this.spread,
      subscribeRows: this.subscribeRows,
      rowsVersion: () => this.rowsRead,
      reloading,
    };
    const summary = failure === null && !loading && !reloading ? { count, figures: figures as F } : null;
    return { list, summary, failure, loading, reload: this.reloadList };
  }

  // From the first criteria not answered yet: past the notice delay, the list says it reads again.
  // Before the first answer the list says it loads anyway.
  private awaitAnswer() {
    if (this.notice !== undefined || this.drawn.loading) return;
    this.notice = setTimeout(() => {
      this.notice = undefined;
      if (this.answered !== this.generation) this.publish({ ...this.drawn, reloading: true });
    }, RELOAD_NOTICE_MS);
  }

  private stopNotice() {
    clearTimeout(this.notice);
    this.notice = undefined;
  }

  // The windows that hold the rows from `first` to `last` of a list of `count` rows.
  private static windowsFor(first: number, last: number, count: number): number[] {
    if (count <= 0) return [];
    const from = windowOf(Math.max(0, Math.min(first, count - 1)));
    const to = windowOf(Math.max(0, Math.min(last, count - 1)));
    return Array.from({ length: to - from + 1 }, (_, step) => from + step);
  }

  // Consecutive windows in one read, split into windows.
  private async readWindows(source: ListSource<R, F>, windows: readonly number[]): Promise<Map<number, R[]>> {
    const rows = await source.rows(windows[0] * WINDOW_ROWS, windows.length * WINDOW_ROWS);
    return new Map(windows.map((window, step) => [window, rows.slice(step * WINDOW_ROWS, (step + 1) * WINDOW_ROWS)]));
  }

  /** Takes the criteria the screen gives (null for none: nothing more is read). New ones are read
   *  at once or, with `wait`, once that long has passed with no newer ones; from the change on, the
   *  answers of earlier criteria are dropped and the notice runs. */
  follow(source: ListSource<R, F> | null, wait: ListWait | undefined) {
    if (source === this.followed) return;
    const opening = this.followed === null;
    this.followed = source;
    this.stopWaiting();
    if (source === null) return;
    const waitMs = wait && (!opening || wait.waitOnOpening) ? wait.waitMs : 0;
    if (waitMs <= 0) {
      void this.load(source);
      return;
    }
    this.take(source);
    this.waiting = setTimeout(() => {
      this.waiting = undefined;
      void this.readTaken();
    }, waitMs);
  }

  /** Reads the summary and the windows in view of `source`, and draws them together; answers once
   *  the latest criteria's rows are drawn. While a read runs, only the latest criteria wait their
   *  turn: keys typed quickly do not queue a read each. */
  load(source: ListSource<R, F>): Promise<void> {
    this.take(source);
    return this.readTaken();
  }

  // The criteria in force from now on: earlier answers are not drawn any more.
  private take(source: ListSource<R, F>) {
    this.stopWaiting();
    this.source = source;
    this.generation++;
    this.pending.clear();
    this.awaitAnswer();
  }

  private readTaken(): Promise<void> {
    this.loop ??= this.readLatest().finally(() => {
      this.loop = null;
    });
    return this.loop;
  }

  private stopWaiting() {
    clearTimeout(this.waiting);
    this.waiting = undefined;
  }

  // Until the latest criteria are read, or are left waiting for their turn.
  private async readLatest() {
    for (;;) {
      const generation = this.generation;
      await this.readFirst(this.source as ListSource<R, F>, generation);
      if (generation === this.generation || this.waiting !== undefined) return;
    }
  }

  private async readFirst(source: ListSource<R, F>, generation: number) {
    const { first, last } = this.view;
    // The rows holding the widest values are read once, with the first rows, so that the columns
    // are measured once, as the list is first drawn.
    const widest = !this.spreadAsked;
    this.spreadAsked = true;
    try {
      // The windows in view are asked at once, after the summary, as far as a list this long
      // could reach; those past its end come back empty.
      const wanted = ListReader.windowsFor(first, last, Number.MAX_SAFE_INTEGER);
      const [summary, windows, widestRows] = await Promise.all([
        source.summary(),
        this.readWindows(source, wanted),
        widest ? this.readWidest(source) : undefined,
      ]);
      // Placed after the list's last row: they are drawn only for the measure.
      if (widestRows?.length) this.spread = widestRows.map((row, index) => ({ position: summary.count + index, row }));
      if (generation !== this.generation) return;
      this.answered = generation;
      this.stopNotice();
      this.publish({ count: summary.count, figures: summary.figures, windows, failure: null, loading: false, reloading: false });
      // A view past the end of a shorter list: its last rows.
      if (summary.count > 0 && windowOf(first) > windowOf(summary.count - 1)) this.need(summary.count - 1, summary.count - 1);
    } catch (error) {
      if (generation !== this.generation) return;
      this.answered = generation;
      this.stopNotice();
      console.error(this.failureLog, error);
      this.publish({ ...this.drawn, failure: failureText(error, READ_FAILED), loading: false, reloading: false });
    }
  }

  // Without them, the widths come from the rows in view alone.
  private readWidest(source: ListSource<R, F>): Promise<R[]> {
    return source.widest().catch((error: unknown) => {
      console.error(`Failed to read rows across the ${this.what}:`, error);
      return [];
    });
  }

  need(first: number, last: number) {
    this.view = { first: Math.max(0, first - MARGIN_ROWS), last: last + MARGIN_ROWS };
    const source = this.source;
    const { count, windows, failure, loading } = this.drawn;
    if (!source || failure !== null || loading || this.answered !== this.generation) return;
    const generation = this.generation;
    const missing = ListReader.windowsFor(this.view.first, this.view.last, count).filter((window) => !windows.has(window) && !this.pending.has(window));
    for (const run of consecutiveRuns(missing)) {
      for (const window of run) this.pending.add(window);
      this.readWindows(source, run).then(
        (read) => {
          if (generation !== this.generation) return;
          for (const window of run) this.pending.delete(window);
          this.publishRows(this.trimmed(new Map([...this.drawn.windows, ...read])));
        },
        (error: unknown) => {
          if (generation !== this.generation) return;
          for (const window of run) this.pending.delete(window);
          console.error(this.failureLog, error);
          this.publish({ ...this.drawn, failure: failureText(error, READ_FAILED) });
        },
      );
    }
  }

  // The windows nearest the view, at most WINDOWS_KEPT of them.
  private trimmed(windows: Map<number, R[]>): Map<number, R[]> {
    if (windows.size <= WINDOWS_KEPT) return windows;
    const centre = windowOf((this.view.first + this.view.last) / 2);
    const nearest = [...windows.keys()].sort((a, b) => Math.abs(a - centre) - Math.abs(b - centre)).slice(0, WINDOWS_KEPT);
    return new Map(nearest.map((window) => [window, windows.get(window) as R[]]));
  }

  /** Reads again what the criteria keep, the view where it is. */
  reload(): Promise<void> {
    return this.source ? this.load(this.source) : Promise.resolve();
  }

  /** The screen has gone: no answer is drawn any more. */
  stop() {
    this.generation++;
    this.followed = null;
    this.stopWaiting();
    this.stopNotice();
  }
}

/** The rows of `source` as the long table reads them (`what`, the plural of the listed things, for
 *  the log; `failureLog`, where the screen has a log line of its own for a failed read); with no
 *  source (a dialog not open yet, or closed), nothing is read. With a wait, a new source is read
 *  once the criteria have not changed for that long. */
export function useListSource<R, F = undefined>(
  source: ListSource<R, F> | null,
  what: string,
  wait?: ListWait & { failureLog?: string },
): SourcedList<R, F> {
  const [reader] = useState(() => {
    let made: ListReader<R, F> | null = null;
    made = new ListReader<R, F>(what, wait?.failureLog ?? `Failed to load ${what}:`, () => made?.reload() ?? Promise.resolve());
    return made;
  });
  // The wait that applies is the one given with each new source.
  const waitNow = useRef(wait);
  waitNow.current = wait;
  useEffect(() => reader.follow(source, waitNow.current), [reader, source]);
  useEffect(() => () => reader.stop(), [reader]);
  return useSyncExternalStore(reader.subscribe, reader.getSnapshot, reader.getSnapshot);
}
