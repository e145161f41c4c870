// Every page timed painted, as a user meets it, on a new shop's empty books, one busy year and five
// (bench/support/busyShop.ts; BENCH_YEARS="0,1,5" by default), in headless Chromium (browser mode)
// and in the window (WebKitGTK under Xvfb; BENCH_MODES="browser,window"). The same script walks the
// pages in both (bench/window/pageWalk.ts, embedded beside the real front end in a benchmark build):
// each list page from the click in the sidebar to its rows painted, the stock history's first rows,
// each of 10 keys typed in the invoices' search box, the biggest client's statement, and the way
// from the invoices back to the dashboard. After the walk: the tab's memory (Chromium: the
// renderer's PSS and the JavaScript heap; the window: the web process's PSS). Each start on a
// generated folder first passes the program's file check and the dashboard's figures are compared
// with the generator's sums. A step not painted within BENCH_CAP_MS (90 s) shows as "> 90 s".
// BENCH_ROUNDS walks every size that many times in turn (medians). The goals at the end are judged
// on the largest size against one year.
// Run: bench/run.sh pages
import { rmSync } from "node:fs";
import { join } from "node:path";
import { busyShop, busyShopFacts, checkShopStart } from "./support/busyShop";
import { loadAverage } from "./support/load";
import { medianRun, sizeLabel as label, stepRange, stepTime, walkInBrowser, walkInWindow, type Run } from "./support/walkRuns";
import { buildAppBench } from "./window/benchBuilds";
import type { StepFigure, WalkSettings } from "./window/pageWalk";

const sizes = (process.env.BENCH_YEARS ?? "0,1,5").split(",").map(Number);
const modes = (process.env.BENCH_MODES ?? "browser,window").split(",");
const capMs = Number(process.env.BENCH_CAP_MS ?? 90_000);
const quietMs = Number(process.env.BENCH_QUIET_MS ?? 700);
// Rounds walk every size in turn, so that a load that changes meanwhile weighs on each alike; the
// table gives each step's median, and its range when there are several.
const rounds = Number(process.env.BENCH_ROUNDS ?? 1);
const SEARCH_TEXT = "Grand Baza"; // ten keys, the biggest client's name as it is typed
const seconds = (ms: number | null | undefined) => stepTime(capMs, ms);

const executable = await buildAppBench(join(__dirname, "window", "pageWalk.ts"));
const walked = new Map<string, Run[]>(); // "mode|years"
const started = loadAverage();
console.log(`load average at the start: ${started}`);
for (let round = 0; round < rounds; round++) for (const years of sizes) {
  const facts = busyShopFacts(years);
  if (years > 0 && round === 0) console.log(`${years} year(s):`, facts.counts, `biggest client: ${facts.bigClient}`);
  for (const mode of modes) {
    const shop = busyShop(years); // a fresh copy for each start
    try {
      checkShopStart(shop);
      const settings: WalkSettings = { bigClient: shop.bigClient, searchText: SEARCH_TEXT, capMs, quietMs };
      const title = `${mode}, ${label(years)}${rounds > 1 ? `, round ${round + 1}` : ""}`;
      const run = await (mode === "window" ? walkInWindow : walkInBrowser)(executable, shop, title, settings);
      walked.set(`${mode}|${years}`, [...(walked.get(`${mode}|${years}`) ?? []), run]);
      console.log(`${title}: walked (load ${loadAverage()})${run.error ? `, stopped: ${run.error}` : ""}`);
    } finally {
      rmSync(shop.home, { recursive: true, force: true });
    }
  }
}
console.log(`load average at the end: ${loadAverage()}`);

const runs = new Map([...walked].map(([key, all]) => [key, medianRun(all)]));
const rangeOf = (key: string, name: string) => stepRange(walked.get(key) ?? [], name);

// The table: one row per step, one column per mode and size.
const columns = modes.flatMap((mode) => sizes.map((years) => ({ mode, years, key: `${mode}|${years}` })));
const stepNames = [...new Set([...runs.values()].flatMap((run) => run.steps.map((step) => step.name)))];
const figureOf = (key: string, name: string) => runs.get(key)?.steps.find((step) => step.name === name);
console.log(`\n| Step | ${columns.map((c) => `${c.mode} ${label(c.years)}`).join(" | ")} |`);
console.log(`|---|${columns.map(() => "---").join("|")}|`);
for (const name of stepNames) {
  const cells = columns.map((c) => {
    const figure = figureOf(c.key, name);
    return figure ? `${seconds(figure.ms)} (${figure.rows} rows${rangeOf(c.key, name)})` : "–";
  });
  console.log(`| ${name} | ${cells.join(" | ")} |`);
}
const memoryCells = columns.map((c) => {
  const run = runs.get(c.key);
  if (!run) return "–";
  return `${run.memoryMb.toFixed(0)} MB${run.heapMb === undefined ? "" : ` (JS heap ${run.heapMb.toFixed(0)} MB)`}`;
});
console.log(`| Memory after the walk | ${memoryCells.join(" | ")} |`);

// The goals, each judged per mode on the largest size run, against one year where it was run.
const largest = Math.max(...sizes);
const isPageStep = (name: string) =>
  !name.startsWith("Recherche") && !name.startsWith("Saut") && !name.startsWith("Fin de la liste") && !name.includes("→") && !name.startsWith("Historique") && !name.startsWith("Fiche") && !name.includes("(à nouveau)");
const verdict = (met: boolean) => (met ? "met" : "missed");
console.log(`\nGoals (${label(largest)}):`);
for (const mode of modes) {
  const run = runs.get(`${mode}|${largest}`);
  if (!run) continue;
  const oneYear = largest > 1 ? runs.get(`${mode}|1`) : undefined;
  const baseOf = (name: string) => oneYear?.steps.find((other) => other.name === name)?.ms;
  const pageSteps = run.steps.filter((step) => isPageStep(step.name));
  const slow = pageSteps.filter((step) => step.ms === null || step.ms >= 500);
  console.log(`  ${mode}: pages < 500 ms: ${pageSteps.length - slow.length} of ${pageSteps.length} met; missed: ${slow.map((step) => `${step.name} ${seconds(step.ms)}`).join(", ") || "none"}`);
  if (oneYear) {
    const grown = pageSteps.filter((step) => {
      const base = baseOf(step.name);
      return step.ms === null || (base !== null && base !== undefined && step.ms > 1.5 * Math.max(base, 1));
    });
    const ratio = (step: StepFigure) => (step.ms === null ? "" : ` (${(step.ms / Math.max(baseOf(step.name) ?? 1, 1)).toFixed(1)}×)`);
    console.log(`  ${mode}: pages within 1.5× of 1 y: ${pageSteps.length - grown.length} of ${pageSteps.length} met; missed: ${grown.map((step) => `${step.name} ${seconds(step.ms)}${ratio(step)}`).join(", ") || "none"}`);
  }
  const keys = run.steps.filter((step) => step.name.startsWith("Recherche")).map((step) => step.ms);
  const worst = keys.includes(null) ? null : Math.max(...(keys as number[]));
  console.log(`  ${mode}: search key, worst of ${keys.length}: ${seconds(worst)} (goal < 150 ms: ${verdict(worst !== null && worst < 150)})`);
  for (const [prefix, goal] of [["Saut", 150], ["Fin de la liste", 300], ["Historique", 1000], ["Fiche", 1000], ["Facture client →", 200]] as const) {
    const step = run.steps.find((candidate) => candidate.name.startsWith(prefix));
    if (step) console.log(`  ${mode}: ${step.name}: ${seconds(step.ms)} (goal < ${goal} ms: ${verdict(step.ms !== null && step.ms < goal)})`);
  }
  const memory = oneYear ? runs.get(`${mode}|1`)?.memoryMb : undefined;
  const memoryGoal = memory === undefined ? `goal < 1 GB: ${verdict(run.memoryMb < 1024)}` : `goal within 1.2× of 1 y (${memory.toFixed(0)} MB): ${verdict(run.memoryMb <= 1.2 * memory)}`;
  console.log(`  ${mode}: memory after the walk ${run.memoryMb.toFixed(0)} MB (${memoryGoal})`);
}
