// The large exports on five years of a busy shop (bench/support/busyShop.ts; BENCH_YEARS="5" by
// default): "Liste des factures" of every date (50,000 rows) from "États", the cash statement, the
// all-accounts statement and the expenses of the whole period, each clicked as a user does
// (bench/window/exportWalk.ts, embedded beside the real front end in a benchmark build), timed from
// the click to the file offered (browser mode: the browser's download; the window: the file written
// where the scripted save dialog answered), with the page's longest task meanwhile. In headless
// Chromium (browser mode) and in the window (WebKitGTK under Xvfb; BENCH_MODES="browser,window").
// BENCH_BEFORE_DIST names the front-end folder of an earlier build (its dist/), walked in the same
// way beside this one in each round, for a before → after. BENCH_ROUNDS rounds (medians).
// Run: bench/run.sh exports
import { copyFileSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../tests/support/browser";
import { startHost } from "../tests/support/host";
import { toLocalIsoDate } from "../ui/data/dates";
import { busyShop, busyShopFacts, checkShopStart, type BusyShop } from "./support/busyShop";
import { loadAverage } from "./support/load";
import { buildAppBench } from "./window/benchBuilds";
import type { ExportFigure, ExportFigures, ExportSettings } from "./window/exportWalk";
import { startWindow, takeResult } from "./window/windowHost";

const sizes = (process.env.BENCH_YEARS ?? "5").split(",").map(Number);
const modes = (process.env.BENCH_MODES ?? "browser,window").split(",");
const rounds = Number(process.env.BENCH_ROUNDS ?? 1);
const capMs = Number(process.env.BENCH_CAP_MS ?? 120_000);
const EXPORTS = 4;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface Run {
  figures: ExportFigure[];
  files: { name: string; bytes: number }[];
  error?: string;
}

function settingsFor(years: number): ExportSettings {
  const today = toLocalIsoDate();
  return { firstDay: `${Number(today.slice(0, 4)) - years}-01-01`, capMs, quietMs: 500 };
}

const filesIn = (folder: string) => readdirSync(folder).map((name) => ({ name, bytes: statSync(join(folder, name)).size }));

async function inBrowser(executable: string, shop: BusyShop, years: number, folder: string): Promise<Run> {
  const browser = await launchBrowser();
  const host = await startHost({ home: shop.home, executable, keepFolder: true, env: { VELMORA_DIALOG_SCRIPT: "" } });
  try {
    const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis", viewport: { width: 1366, height: 768 }, acceptDownloads: true });
    await context.addInitScript((given) => Object.assign(globalThis, { __benchWalkSettings: given }), settingsFor(years));
    const page = await context.newPage();
    const saved: Promise<void>[] = [];
    page.on("download", (download) => saved.push(download.saveAs(join(folder, download.suggestedFilename()))));
    await page.goto(host.url);
    const deadline = Date.now() + EXPORTS * (capMs + 60_000);
    for (;;) {
      const walk = (await page.evaluate("globalThis.__benchWalk ?? null")) as { done?: ExportFigures } | null;
      if (walk?.done) {
        await Promise.all(saved);
        return { figures: walk.done.steps, files: filesIn(folder), error: walk.done.error };
      }
      if (Date.now() > deadline) throw new Error("the exports did not end");
      await sleep(1000);
    }
  } finally {
    await browser.close();
    await host.stop();
  }
}

async function inWindow(executable: string, shop: BusyShop, years: number, folder: string): Promise<Run> {
  const script = join(folder, "..", `dialogs-${Date.now()}.json`);
  const answers = Array.from({ length: EXPORTS }, (_, index) => ({ dialog: "save", answer: join(folder, `export-${index + 1}.xlsx`) }));
  writeFileSync(script, JSON.stringify(answers));
  writeFileSync(join(shop.home, ".local", "share", "data.velmora", "bench-walk.json"), JSON.stringify(settingsFor(years)));
  const host = startWindow(executable, shop.home, { VELMORA_DIALOG_SCRIPT: script });
  try {
    const done = await takeResult<ExportFigures>(join(host.dataDir, "bench-pages.json"), EXPORTS * (capMs + 60_000));
    return { figures: done.steps, files: filesIn(folder), error: done.error };
  } finally {
    await host.stop();
    rmSync(script, { force: true });
  }
}

const programs: { label: string; executable: string }[] = [];
if (process.env.BENCH_BEFORE_DIST) {
  const built = await buildAppBench(join(__dirname, "window", "exportWalk.ts"), process.env.BENCH_BEFORE_DIST);
  const before = `${built}_exports_before`;
  copyFileSync(built, before);
  programs.push({ label: "before", executable: before });
}
programs.push({ label: "after", executable: await buildAppBench(join(__dirname, "window", "exportWalk.ts")) });

const walked = new Map<string, Run[]>(); // "program|mode|years"
console.log(`load average at the start: ${loadAverage()}`);
for (let round = 0; round < rounds; round++) for (const years of sizes) {
  const facts = busyShopFacts(years);
  if (round === 0) console.log(`${years} year(s):`, facts.counts);
  for (const mode of modes) for (const program of programs) {
    const shop = busyShop(years);
    const folder = mkdtempSync(join(tmpdir(), "velmora-bench-exports-"));
    try {
      checkShopStart(shop);
      const run = await (mode === "window" ? inWindow : inBrowser)(program.executable, shop, years, folder);
      const key = `${program.label}|${mode}|${years}`;
      walked.set(key, [...(walked.get(key) ?? []), run]);
      console.log(`${key}, round ${round + 1} (load ${loadAverage()}):${run.error ? ` stopped: ${run.error}` : ""}`);
      for (const figure of run.figures) console.log(`  ${JSON.stringify(figure)}`);
      console.log(`  files: ${run.files.map((file) => `${file.name} ${(file.bytes / 1024).toFixed(0)} KiB`).join(", ")}`);
    } finally {
      rmSync(shop.home, { recursive: true, force: true });
      rmSync(folder, { recursive: true, force: true });
    }
  }
}
console.log(`load average at the end: ${loadAverage()}`);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value: number | null | undefined) => (value === null || value === undefined ? "–" : `${Math.round(value)} ms`);
console.log("\n| Export | program, mode, years | to the file offered | longest task (Chromium) | longest heartbeat gap |");
console.log("|---|---|---|---|---|");
for (const [key, runs] of walked) {
  const names = [...new Set(runs.flatMap((run) => run.figures.map((figure) => figure.name)))];
  for (const name of names) {
    const figures = runs.flatMap((run) => run.figures.filter((figure) => figure.name === name));
    const of = (pick: (figure: ExportFigure) => number | null) => {
      const values = figures.map(pick).filter((value): value is number => value !== null);
      return values.length ? median(values) : null;
    };
    const offered = of((figure) => figure.ms);
    const task = of((figure) => figure.longTaskMs);
    const gap = of((figure) => figure.heartbeatGapMs);
    const goal = offered !== null && offered < 3000 && (gap ?? Infinity) < 200 ? "met" : "missed";
    console.log(`| ${name} ${figures[0].rows} | ${key.replaceAll("|", ", ")} | ${ms(offered)} | ${ms(task)} | ${ms(gap)} | goal < 3 s and no task > 200 ms: ${goal}`);
  }
}
