// Process start to the dashboard painted, in the window (WebKitGTK under Xvfb) beside browser mode
// (headless Chromium) in the same run, on an empty database and on one holding 10,000 customer
// invoices, median of 5 starts after one warm-up; and the memory of the window on the dashboard: the
// proportional set size (PSS) of the host and of each of its WebKit processes, a few seconds after
// the paint (BENCH_SETTLE_MS, default 5000), median over the same starts.
// The window runs velmora_bench_app, the real front end with bench/window/paintPage.ts added, which
// writes when the dashboard's frame was painted on the wall clock; the start is the host's spawn.
// BENCH_BUILDS="name=PATH,…" (or BENCH_BASELINE=PATH) names other velmora_bench_app programs (an
// earlier version, a variant of the window's settings): all are then started in turn, each on its
// own copy of the same data. Each window start also times a second up-to-date `initDatabase` in the
// painted page (see bench/window/paintPage.ts).
// Run: bench/run.sh windowStart
import { rmSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "../tests/support/browser";
import { VELMORA_EXECUTABLE } from "../tests/support/host";
import { buildAppBench } from "./window/benchBuilds";
import { startWindow, takeResult } from "./window/windowHost";
import { loadAverage } from "./support/load";
import { alive, descendants, processTreeMemory } from "./support/processMemory";
import { median } from "./support/stats";
import { homesPerBuild, prepare, startToDashboard } from "./support/startup";

interface Painted {
  paintedAt: number; // wall clock, ms
  inPage: number; // since the page's navigation start, ms
}

interface WindowStart {
  total: number;
  inPage: number;
  memory: Map<string, number>; // MB by process kind ("host", "web", "network", other names)
  initDatabase: number; // ms, a second data layer's up-to-date start in the painted page
}

const runs = 5;
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 5000);

function otherBuilds(): Array<[string, string]> {
  const builds: Array<[string, string]> = [];
  if (process.env.BENCH_BASELINE) builds.push(["baseline", process.env.BENCH_BASELINE]);
  for (const entry of (process.env.BENCH_BUILDS ?? "").split(",").filter(Boolean)) {
    const at = entry.indexOf("=");
    if (at <= 0) throw new Error(`BENCH_BUILDS: "${entry}" is not name=PATH`);
    builds.push([entry.slice(0, at), entry.slice(at + 1)]);
  }
  return builds;
}

function kind(name: string): string {
  if (name.startsWith("WebKitWebProces")) return "web";
  if (name.startsWith("WebKitNetworkPr")) return "network";
  return name;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the host's WebKit processes have gone too, so that no start meets the previous one's.
async function stopAll(stop: () => Promise<void>, pid: number): Promise<void> {
  const children = descendants(pid);
  await stop();
  const deadline = Date.now() + 10_000;
  while (children.some(alive) && Date.now() < deadline) await sleep(20);
}

async function windowStart(executable: string, home: string): Promise<WindowStart> {
  const startedAt = Date.now();
  const host = startWindow(executable, home);
  try {
    const painted = await takeResult<Painted>(join(host.dataDir, "bench-painted.json"), 60_000);
    const init = await takeResult<{ elapsed?: number; error?: string }>(join(host.dataDir, "bench-init.json"), 60_000);
    if (init.error !== undefined) throw new Error(`initDatabase in the window failed: ${init.error}`);
    await sleep(settleMs);
    const memory = new Map<string, number>();
    for (const process of processTreeMemory(host.process.pid!)) {
      const key = process.pid === host.process.pid ? "host" : kind(process.name);
      memory.set(key, (memory.get(key) ?? 0) + process.pssMb);
    }
    return { total: painted.paintedAt - startedAt, inPage: painted.inPage, memory, initDatabase: init.elapsed! };
  } finally {
    await stopAll(() => host.stop(), host.process.pid!);
  }
}

const executable = await buildAppBench();
const builds: Array<[string, string]> = [["this build", executable], ...otherBuilds()];
const browser = await launchBrowser();
console.log(`load average at the start: ${loadAverage()}`);
const ms = (value: number) => `${value.toFixed(0)} ms`;
const memoryRows: string[] = [];
for (const invoices of [0, 10000]) {
  const homes = homesPerBuild(await prepare(browser, invoices), builds);
  // Browser mode runs this build's program, on this build's folder.
  const home = homes.get(builds[0][0])!;
  const served: number[] = [];
  const windowed = new Map<string, WindowStart[]>(builds.map(([name]) => [name, []]));
  // One warm-up start of each (the file cache), then the modes and builds take turns, so that a
  // change of the machine's load touches all alike.
  await startToDashboard(browser, home, VELMORA_EXECUTABLE);
  for (const [name, program] of builds) await windowStart(program, homes.get(name)!);
  for (let i = 0; i < runs; i++) {
    served.push((await startToDashboard(browser, home, VELMORA_EXECUTABLE)).total);
    for (const [name, program] of builds) windowed.get(name)!.push(await windowStart(program, homes.get(name)!));
  }
  console.log(
    `${invoices} invoices, start to dashboard painted (goal < 700 ms), load average ${loadAverage()}:\n` +
      `  browser mode: median ${ms(median(served))}, range ${ms(Math.min(...served))}–${ms(Math.max(...served))}`,
  );
  for (const [name] of builds) {
    const starts = windowed.get(name)!;
    const totals = starts.map((start) => start.total);
    console.log(
      `  window, ${name}: median ${ms(median(totals))}, range ${ms(Math.min(...totals))}–${ms(Math.max(...totals))}, ` +
        `of which in the page ${ms(median(starts.map((start) => start.inPage)))}; ` +
        `initDatabase up to date in the window ${ms(median(starts.map((start) => start.initDatabase)))} (goal < 50 ms)`,
    );
    const kinds = [...new Set(starts.flatMap((start) => [...start.memory.keys()]))];
    const parts = kinds.map((key) => `${key} ${median(starts.map((start) => start.memory.get(key) ?? 0)).toFixed(0)}`);
    const total = median(starts.map((start) => [...start.memory.values()].reduce((sum, value) => sum + value, 0)));
    memoryRows.push(`  ${invoices} invoices, ${name}: total ${total.toFixed(0)} MB (${parts.join(", ")})`);
  }
  for (const folder of homes.values()) rmSync(folder, { recursive: true, force: true });
}
await browser.close();
console.log(`memory (PSS) on the dashboard ${settleMs} ms after its paint, median (goal ≤ 200 MB):`);
for (const row of memoryRows) console.log(row);
console.log(`load average at the end: ${loadAverage()}`);
