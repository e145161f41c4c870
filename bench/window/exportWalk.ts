// Added beside the real front end by bench/exports.ts, the same script in the window and in
// browser mode: once the dashboard is painted it runs the large exports as a user clicks them
// ("Liste des factures" of every date from "États", the cash statement and the all-accounts
// statement from their pages, the expenses from theirs, each of the whole period of the books) and
// times each from the click on its button to the file offered (the button back, or the dialog
// closed), with the page's longest task meanwhile: Chromium's long tasks where the engine reports
// them, and everywhere the longest gap of a heartbeat of zero-delay timers, which any task of the
// page delays.
// Its settings and figures pass as those of every walk (./walkRun.ts).
import { buttonIn, ENTRIES, headingShown, nextFrame, sidebarButton, sleep, text } from "./pageDriving";
import { runWalk, type WalkFigures } from "./walkRun";

export interface ExportSettings {
  firstDay: string; // "YYYY-MM-DD", the start of the period the statements and expenses export
  capMs: number;
  quietMs: number;
}

export interface ExportFigure {
  name: string;
  rows: string; // what the page said it exports, where it says so
  ms: number | null; // null: not offered within the cap
  longTaskMs: number | null; // null: the engine reports no long tasks
  longTasks: number;
  heartbeatGapMs: number;
}

export type ExportFigures = WalkFigures<ExportFigure>;

// The page's longest task from now on, until the returned stop.
function watchTasks(): () => { longTaskMs: number | null; longTasks: number; heartbeatGapMs: number } {
  const supported = PerformanceObserver.supportedEntryTypes?.includes("longtask") ?? false;
  const tasks: number[] = [];
  const observer = supported ? new PerformanceObserver((list) => list.getEntries().forEach((entry) => tasks.push(entry.duration))) : null;
  observer?.observe({ type: "longtask" });
  let running = true;
  let last = performance.now();
  let gap = 0;
  const beat = () => {
    const now = performance.now();
    gap = Math.max(gap, now - last);
    last = now;
    if (running) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  return () => {
    running = false;
    if (observer) tasks.push(...observer.takeRecords().map((entry) => entry.duration));
    observer?.disconnect();
    return { longTaskMs: supported ? Math.max(0, ...tasks) : null, longTasks: tasks.length, heartbeatGapMs: gap };
  };
}

async function until(settings: ExportSettings, start: number, condition: () => boolean): Promise<number | null> {
  for (;;) {
    if (condition()) return performance.now() - start;
    if (performance.now() - start > settings.capMs) return null;
    await sleep(10);
  }
}

async function element<T extends Element>(settings: ExportSettings, find: () => T | null | undefined, what: string): Promise<T> {
  const start = performance.now();
  for (;;) {
    const found = find();
    if (found) return found;
    if (performance.now() - start > settings.capMs) throw new Error(`no ${what}`);
    await sleep(20);
  }
}

async function open(settings: ExportSettings, name: string): Promise<void> {
  const entry = ENTRIES.find((candidate) => candidate.name === name)!;
  (await sidebarButton(entry)).click();
  await element(settings, () => (headingShown(entry.heading)() ? document.body : null), `page ${name}`);
  await sleep(settings.quietMs);
}

const dialog = () => document.querySelector<HTMLElement>("[role=dialog]");
// The failure an export shows: the reports page's own message, or a message box.
const failure = () => document.querySelector<HTMLElement>("[role=alert], [role=alertdialog]");

// Picks `day` in the date field whose button is `#id`, through its calendar.
async function pickDay(settings: ExportSettings, id: string, day: string): Promise<void> {
  document.getElementById(id)!.click();
  const calendar = () => document.querySelector<HTMLElement>('[aria-label="Calendrier"]');
  (await element(settings, () => calendar()?.querySelector<HTMLElement>('[aria-label="Choisir mois et année"]'), "calendar")).click();
  const picker = await element(settings, () => document.querySelector<HTMLElement>('[aria-label="Choisir mois et année"][role=dialog], [aria-label="Choisir mois et année"]:not(button)'), "month picker");
  const year = Number(day.slice(0, 4));
  const yearInput = await element(settings, () => picker.querySelector<HTMLInputElement>('input[aria-label="Année"]'), "year field");
  for (let tries = 0; Number(yearInput.value) > year && tries < 50; tries++) {
    picker.querySelector<HTMLElement>('button[aria-label="Année précédente"]')!.click();
    await nextFrame();
  }
  const month = [...picker.querySelectorAll<HTMLElement>("button")].filter((button) => /^[A-ZÉa-zéû]{3}$/.test(text(button)))[Number(day.slice(5, 7)) - 1];
  month.click();
  (await element(settings, () => calendar()?.querySelector<HTMLElement>(`[data-day="${day}"] button`), `day ${day}`)).click();
  await element(settings, () => (calendar() ? null : document.body), "calendar closed");
}

// Clicks `button` and waits for `offered`, watching the page's tasks meanwhile.
async function timedExport(settings: ExportSettings, name: string, rows: string, button: HTMLElement, offered: () => boolean): Promise<ExportFigure> {
  await nextFrame();
  const stop = watchTasks();
  const start = performance.now();
  button.click();
  // The export shows that it runs before it ends; a failure shows its message instead.
  await element(settings, () => (offered() ? failure() : document.body), "export started");
  const ms = await until(settings, start, offered);
  const failed = failure();
  if (failed) throw new Error(`${name}: ${text(failed)}`);
  return { name, rows, ms, ...stop() };
}

async function reportExport(settings: ExportSettings): Promise<ExportFigure> {
  await open(settings, "États");
  const main = document.querySelector("main")!;
  const option = [...main.querySelectorAll("label")].find((label) => text(label) === "Liste des factures");
  option!.querySelector("input")!.click();
  await nextFrame();
  buttonIn(main, "Afficher")!.click();
  const count = await element(settings, () => document.querySelector<HTMLElement>('[data-testid="report-line-count"]'), "report shown");
  const exportButton = buttonIn(main, "Exporter Excel")!;
  await element(settings, () => (exportButton.hasAttribute("disabled") ? null : exportButton), "export offered");
  await sleep(settings.quietMs);
  return timedExport(settings, "Liste des factures", text(count), exportButton, () => !exportButton.hasAttribute("disabled"));
}

async function periodExport(settings: ExportSettings, page: string, name: string): Promise<ExportFigure> {
  await open(settings, page);
  buttonIn(document.querySelector("main")!, "Exporter vers Excel")!.click();
  const box = await element(settings, dialog, "export dialog");
  await pickDay(settings, "export-date-from", settings.firstDay);
  await sleep(settings.quietMs);
  return timedExport(settings, name, "", buttonIn(box, "Exporter")!, () => dialog() === null);
}

void runWalk<ExportSettings, ExportFigure>(async (settings, record) => {
  record(await reportExport(settings));
  record(await periodExport(settings, "Relevé de caisse", "Relevé de caisse"));
  record(await periodExport(settings, "Relevé des CCB", "Relevé des CCB"));
  record(await periodExport(settings, "Dépenses", "Dépenses"));
});
