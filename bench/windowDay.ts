// A working day in the window (WebKitGTK under Xvfb): rounds of pages, searches, dialogs, print
// previews, prints and PDFs (bench/window/dayRounds.ts, embedded beside the real front end) for
// BENCH_MINUTES (60) on a busy shop of BENCH_YEARS years (1), and the memory of the host's processes
// every BENCH_SAMPLE_MINUTES (5): the proportional set size (PSS, smaps_rollup) of the WebKit web
// process, the network process and the host, beside the rounds done and what the page's document
// holds. The collector frees in waves, so each figure is the lowest of the readings taken every
// POLL_SECONDS over the minute before it (the memory still held), not a peak between two waves.
// At the end: each process's memory at the start, at half time and at the end, and its
// growth over the second half (goal for the web process: < 10 MB), with the web process's own pages
// alone (its private memory, which other programs' sharing of libraries does not move) and the
// mappings of the web process that grew most over the second half. Beside each figure, and for each
// half at the end, the mean time a page change took to paint since the figure before, so that what
// the memory saves can be weighed against what it costs in speed.
// BENCH_PARTS picks the round's parts (default "pages,searches,dialogs,previews,print,pdf"), to
// compare what each costs; BENCH_PAGES (sidebar entries by name, comma-separated; "none" for none)
// narrows the pages walked, and BENCH_HOME=0 leaves out the return to the dashboard that ends each
// round, to find which pages hold memory; BENCH_HOST_LOG (bench/window/windowHost.ts) keeps the
// window's error output, where JSC_logGC=true shows the script heap left after each collection;
// BENCH_PROGRAM runs a velmora_bench_app built before (another version) instead of building this
// one, so that two can run side by side.
// Run: bench/run.sh windowDay
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { busyShop, checkShopStart } from "./support/busyShop";
import { loadAverage } from "./support/load";
import { alive, descendants, mappingGrowth, mappingsOf, processTreeMemory } from "./support/processMemory";
import { buildAppBench } from "./window/benchBuilds";
import type { DayPart, DayProgress, DaySettings } from "./window/dayRounds";
import { startWindow, takeResult } from "./window/windowHost";

const minutes = Number(process.env.BENCH_MINUTES ?? 60);
const sampleMinutes = Number(process.env.BENCH_SAMPLE_MINUTES ?? 5);
const years = Number(process.env.BENCH_YEARS ?? 1);
const pages = process.env.BENCH_PAGES ? process.env.BENCH_PAGES.split(",") : undefined;
const parts = (process.env.BENCH_PARTS ?? "pages,searches,dialogs,previews,print,pdf").split(",") as DayPart[];
const GOAL_MB = 10;
const POLL_SECONDS = 5;
const WINDOW_SECONDS = 60;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type Kind = "web" | "network" | "host";
const KINDS: Kind[] = ["web", "network", "host"];

interface Sample {
  minute: number;
  memory: Record<Kind, number>; // PSS, MB
  webPrivate: number; // MB
  webMappings: Map<string, number>;
  progress?: DayProgress;
}

// Per figure, the lowest reading of the window (the mappings: those of the reading with the lowest
// web process).
function lowest(readings: Sample[]): Sample {
  const low = readings.reduce((best, reading) => (reading.memory.web < best.memory.web ? reading : best));
  const memory = { ...low.memory };
  for (const kind of KINDS) memory[kind] = Math.min(...readings.map((reading) => reading.memory[kind]));
  const webPrivate = Math.min(...readings.map((reading) => reading.webPrivate));
  return { ...low, memory, webPrivate, progress: readings[readings.length - 1].progress };
}

function kindOf(hostPid: number, pid: number, name: string): Kind | undefined {
  if (pid === hostPid) return "host";
  if (name.startsWith("WebKitWebProces")) return "web";
  if (name.startsWith("WebKitNetworkPr")) return "network";
  return undefined;
}

function sampleAt(minute: number, hostPid: number, dataDir: string): Sample {
  const sample: Sample = { minute, memory: { web: 0, network: 0, host: 0 }, webPrivate: 0, webMappings: new Map(), progress: progressOf(dataDir) };
  for (const entry of processTreeMemory(hostPid)) {
    const kind = kindOf(hostPid, entry.pid, entry.name);
    if (!kind) continue;
    sample.memory[kind] += entry.pssMb;
    if (kind !== "web") continue;
    sample.webPrivate += entry.privateMb;
    for (const [name, mb] of mappingsOf(entry.pid)) sample.webMappings.set(name, (sample.webMappings.get(name) ?? 0) + mb);
  }
  return sample;
}

function progressOf(dataDir: string): DayProgress | undefined {
  try {
    return JSON.parse(readFileSync(join(dataDir, "bench-day-progress.json"), "utf8")) as DayProgress;
  } catch {
    return undefined; // no round done yet, or being written
  }
}

const mb = (value: number) => `${value.toFixed(1)} MB`;

// The mean paint of the page changes done from `from` to `to`, in ms, or "" when none was done.
function pageChangeMean(from: DayProgress | undefined, to: DayProgress | undefined): string {
  const changes = (to?.pageChanges ?? 0) - (from?.pageChanges ?? 0);
  if (changes <= 0) return "";
  return `${(((to?.pageChangeMs ?? 0) - (from?.pageChangeMs ?? 0)) / changes).toFixed(0)} ms a page change (${changes})`;
}

function show(sample: Sample, previous: Sample | undefined): void {
  const memory = KINDS.map((kind) => `${kind} ${mb(sample.memory[kind])}${kind === "web" ? ` (private ${mb(sample.webPrivate)})` : ""}`).join(", ");
  const progress = sample.progress;
  const page = progress
    ? `; ${progress.rounds} rounds, ${progress.previews} previews, ${progress.prints} prints, ${progress.pdfs} PDFs; ` +
      (previous ? `${pageChangeMean(previous.progress, progress)}; ` : "") +
      `document: ${progress.document.frames} frames, ` +
      `${progress.document.styleSheets} style sheets, ${progress.document.styleElements} style elements, ${progress.document.elements} elements` +
      (progress.slowSteps.length ? `; slow: ${progress.slowSteps.join(", ")}` : "") +
      (progress.error ? `; stopped: ${progress.error}` : "")
    : "";
  console.log(`${sample.minute.toFixed(1).padStart(5)} min: ${memory}${page} (load ${loadAverage()})`);
}

// The minutes at which memory is read: every sample interval, half time and the end.
function sampleTimes(): number[] {
  const times = new Set<number>([minutes / 2, minutes]);
  for (let at = sampleMinutes; at < minutes; at += sampleMinutes) times.add(at);
  return [...times].sort((a, b) => a - b);
}

const executable = process.env.BENCH_PROGRAM ?? (await buildAppBench(join(__dirname, "window", "dayRounds.ts")));
const shop = busyShop(years);
const scratch = mkdtempSync(join(tmpdir(), "velmora-bench-day-"));
const samples: Sample[] = [];
try {
  checkShopStart(shop);
  const settings: DaySettings = { minutes, parts, pages, home: process.env.BENCH_HOME !== "0", searchText: shop.bigClient.slice(0, 10), capMs: 90_000, quietMs: 700 };
  const dataDir = join(shop.home, ".local", "share", "data.velmora");
  writeFileSync(join(dataDir, "bench-day.json"), JSON.stringify(settings));
  // Every save dialog answers with the same file; printing goes to a file without a dialog.
  const dialogScript = join(scratch, "dialogs.json");
  writeFileSync(dialogScript, JSON.stringify(Array.from({ length: 5000 }, () => ({ dialog: "save", answer: join(scratch, "day.pdf") }))));
  const env = { VELMORA_DIALOG_SCRIPT: dialogScript, VELMORA_PRINT_OUTPUT: join(scratch, "printed.pdf") };
  console.log(`${minutes} min of rounds (${parts.join(", ")}) on ${years} year(s) of books, load ${loadAverage()}`);
  const host = startWindow(executable, shop.home, env);
  const pid = host.process.pid!;
  try {
    await takeResult(join(host.dataDir, "bench-day-started.json"), 120_000);
    const started = Date.now();
    const take = (readings: Sample[]) => {
      const sample = lowest(readings);
      show(sample, samples.at(-1));
      samples.push(sample);
    };
    // The start's figure is one reading on the painted dashboard, before the first round weighs.
    take([sampleAt(0, pid, host.dataDir)]);
    for (const at of sampleTimes()) {
      const until = started + at * 60_000;
      const readings: Sample[] = [];
      for (let next = Math.max(Date.now(), until - WINDOW_SECONDS * 1000); next <= until; next += POLL_SECONDS * 1000) {
        await sleep(Math.max(0, next - Date.now()));
        if (!alive(pid)) throw new Error("the window ended before its time");
        readings.push(sampleAt(at, pid, host.dataDir));
      }
      take(readings);
    }
  } finally {
    const children = descendants(pid);
    await host.stop();
    const deadline = Date.now() + 10_000;
    while (children.some(alive) && Date.now() < deadline) await sleep(20);
  }
} finally {
  rmSync(shop.home, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
}

const first = samples[0];
const half = samples.find((sample) => sample.minute === minutes / 2)!;
const last = samples[samples.length - 1];
console.log(`\nPSS at the start / half time (${minutes / 2} min) / the end (${minutes} min), growth over the second half:`);
for (const kind of KINDS) {
  const growth = last.memory[kind] - half.memory[kind];
  const goal = kind === "web" ? ` (goal < ${GOAL_MB} MB: ${growth < GOAL_MB ? "met" : "missed"})` : "";
  console.log(`  ${kind}: ${mb(first.memory[kind])} / ${mb(half.memory[kind])} / ${mb(last.memory[kind])}, ${growth >= 0 ? "+" : ""}${mb(growth)}${goal}`);
}
const privateGrowth = last.webPrivate - half.webPrivate;
console.log(`  web, private: ${mb(first.webPrivate)} / ${mb(half.webPrivate)} / ${mb(last.webPrivate)}, ${privateGrowth >= 0 ? "+" : ""}${mb(privateGrowth)}`);
console.log("  the web process's mappings that changed most over the second half (PSS):");
for (const [name, change] of mappingGrowth(half.webMappings, last.webMappings)) console.log(`    ${change >= 0 ? "+" : ""}${mb(change)} ${name}`);
const rounds = (sample: Sample) => sample.progress?.rounds ?? 0;
const secondHalfRounds = rounds(last) - rounds(half);
if (secondHalfRounds > 0) {
  console.log(`  web process per round over the second half: ${mb((last.memory.web - half.memory.web) / secondHalfRounds)} (${secondHalfRounds} rounds)`);
}
console.log(`  page changes, first half: ${pageChangeMean(first.progress, half.progress) || "none"}; second half: ${pageChangeMean(half.progress, last.progress) || "none"}`);
