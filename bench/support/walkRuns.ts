// The bench side of a walk beside the real front end (bench/window/walkRun.ts): one start of a
// benchmark build on a busy shop's folder, in headless Chromium (browser mode) or in the window
// (WebKitGTK under Xvfb), the walk's steps printed as they come, its figures and the tab's memory
// once it is done; and the median of several walks.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { launchBrowser } from "../../tests/support/browser";
import { startHost } from "../../tests/support/host";
import type { PaintSettings, StepFigure } from "../window/pageDriving";
import type { WalkFigures } from "../window/walkRun";
import { startWindow, takeResult } from "../window/windowHost";
import type { BusyShop } from "./busyShop";
import { alive, descendants, processTreeMemory } from "./processMemory";

export interface Run {
  steps: StepFigure[];
  memoryMb: number; // PSS of the page's process after the walk
  heapMb?: number; // Chromium's JavaScript heap in use
  error?: string;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const dataDir = (home: string) => join(home, ".local", "share", "data.velmora");

export const sizeLabel = (years: number) => (years === 0 ? "empty" : `${years} y`);

// A step's figure: "> 90 s" when it was not painted within the cap, "–" when it is missing.
export const stepTime = (capMs: number, ms: number | null | undefined) =>
  ms === null ? `> ${(capMs / 1000).toFixed(0)} s` : ms === undefined ? "–" : `${Math.round(ms)} ms`;

// The whole walk is waited for as long as sixty of its steps may take.
const walkTimeout = (settings: PaintSettings) => 60 * (settings.capMs + 10_000);

// Prints each step as the window's walk writes it, until the returned stop is called.
function followProgress(home: string, title: string, capMs: number): () => void {
  let shown = 0;
  const timer = setInterval(() => {
    try {
      const steps = JSON.parse(readFileSync(join(dataDir(home), "bench-walk-progress.json"), "utf8")) as StepFigure[];
      for (const step of steps.slice(shown)) console.log(`  ${title}: ${step.name}: ${stepTime(capMs, step.ms)}, ${step.rows} rows`);
      shown = steps.length;
    } catch {
      // not written yet, or being written
    }
  }, 1000);
  return () => clearInterval(timer);
}

// The same in browser mode, from the page's globals; answers the walk's figures once it is done.
async function followPage(page: Page, title: string, settings: PaintSettings): Promise<WalkFigures> {
  const deadline = Date.now() + walkTimeout(settings);
  let shown = 0;
  for (;;) {
    // A busy page answers once its task is done.
    const walk = (await page.evaluate("globalThis.__benchWalk ?? null")) as {
      steps: StepFigure[];
      done?: WalkFigures;
    } | null;
    for (const step of walk?.steps.slice(shown) ?? []) console.log(`  ${title}: ${step.name}: ${stepTime(settings.capMs, step.ms)}, ${step.rows} rows`);
    shown = walk?.steps.length ?? shown;
    if (walk?.done) return walk.done;
    if (Date.now() > deadline) throw new Error(`${title}: the walk did not end`);
    await sleep(1000);
  }
}

function commandLine(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8");
  } catch {
    return "";
  }
}

// The books walked: a busy shop's, or any data folder's HOME.
type Books = Pick<BusyShop, "home">;

export async function walkInBrowser(executable: string, shop: Books, title: string, settings: PaintSettings): Promise<Run> {
  const browser = await launchBrowser();
  const host = await startHost({ home: shop.home, executable, keepFolder: true });
  try {
    const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis", viewport: { width: 1366, height: 768 } });
    await context.addInitScript((given) => Object.assign(globalThis, { __benchWalkSettings: given }), settings);
    const page = await context.newPage();
    await page.goto(host.url);
    const figures = await followPage(page, title, settings);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const { metrics } = await cdp.send("Performance.getMetrics");
    const heap = metrics.find((metric) => metric.name === "JSHeapUsedSize")?.value ?? 0;
    const renderers = descendants(process.pid).filter((pid) => commandLine(pid).includes("--type=renderer"));
    const memoryMb = renderers.flatMap((pid) => processTreeMemory(pid).slice(0, 1)).reduce((sum, entry) => sum + entry.pssMb, 0);
    return { steps: figures.steps, memoryMb, heapMb: heap / 1024 / 1024, error: figures.error };
  } finally {
    await browser.close();
    await host.stop();
  }
}

// `env` is added to the window's environment (a dialog script, for one).
export async function walkInWindow(executable: string, shop: Books, title: string, settings: PaintSettings, env: Record<string, string> = {}): Promise<Run> {
  writeFileSync(join(dataDir(shop.home), "bench-walk.json"), JSON.stringify(settings));
  const host = startWindow(executable, shop.home, env);
  const pid = host.process.pid!;
  try {
    const stop = followProgress(shop.home, title, settings.capMs);
    const figures = await takeResult<WalkFigures>(join(host.dataDir, "bench-pages.json"), walkTimeout(settings)).finally(stop);
    const web = processTreeMemory(pid).filter((entry) => entry.name.startsWith("WebKitWebProces"));
    return { steps: figures.steps, memoryMb: web.reduce((sum, entry) => sum + entry.pssMb, 0), error: figures.error };
  } finally {
    const children = descendants(pid);
    await host.stop();
    const deadline = Date.now() + 10_000;
    while (children.some(alive) && Date.now() < deadline) await sleep(20);
  }
}

export const medianOf = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// Each step's median over the walks (a step not painted in most of them is not painted).
export function medianRun(all: Run[]): Run {
  const names = [...new Set(all.flatMap((run) => run.steps.map((step) => step.name)))];
  const steps = names.map((name) => {
    const figures = all.flatMap((run) => run.steps.filter((step) => step.name === name));
    const painted = figures.flatMap((figure) => (figure.ms === null ? [] : [figure.ms]));
    return { ...figures[0], ms: painted.length * 2 > figures.length ? medianOf(painted) : null };
  });
  const heaps = all.flatMap((run) => (run.heapMb === undefined ? [] : [run.heapMb]));
  return {
    steps,
    memoryMb: medianOf(all.map((run) => run.memoryMb)),
    heapMb: heaps.length ? medianOf(heaps) : undefined,
    error: all.find((run) => run.error)?.error,
  };
}

// ", low–high" of a step's painted figures over several walks, or nothing for one.
export function stepRange(all: Run[], name: string): string {
  const painted = all.flatMap((run) => run.steps.filter((step) => step.name === name && step.ms !== null).map((step) => step.ms as number));
  return all.length > 1 && painted.length > 1 ? `, ${Math.round(Math.min(...painted))}–${Math.round(Math.max(...painted))}` : "";
}
