// The reports page on a busy shop's books (bench/support/busyShop.ts) of one and five years
// (BENCH_YEARS="1,5"): every report for the books' last year and for all dates.
// - painted: in headless Chromium (browser mode) and in the window (WebKitGTK under Xvfb;
//   BENCH_MODES="browser,window"), from "Afficher" to the report's table drawn, as a user meets it
//   (bench/window/reportWalk.ts, embedded beside the real front end in a benchmark build; BENCH_PROGRAM
//   walks with an earlier velmora_bench_app instead), medians of BENCH_ROUNDS (3) rounds that walk
//   each size and mode in turn; then the goals.
// - costs: where each report's time goes, through the bridge as the page builds it (in a process of
//   its own per size, bench/support/reportRuns.ts): the statements in the bridge, their work in
//   SQLite, the transfer between, and the page's own work; for this tree and for the reference.
// - equal: each report's result from this tree against the reference's: the same columns, rows
//   (every cell, in order) and info lines.
// - workbook: the workbook of this tree's largest report, built BENCH_ROUNDS times (median).
// The reference is the commit BENCH_REFERENCE (by default af283a1, the builders before their tests
// ran in SQL), taken out of git into a folder under the temp folder, with this tree's
// bench/support/reportRuns.ts added and this tree's node_modules; its builders run on the same host.
// BENCH_PARTS picks the parts ("painted,costs,equal,workbook" by default). BENCH_KINDS limits the reports.
// Run: bench/run.sh reports
import { spawnSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { performance } from "node:perf_hooks";
import { reportGroups, reportTitles, type ReportKind } from "../ui/reports/services/catalogue";
import { buildReportWorkbook } from "../ui/reports/services/reportWorkbook";
import { busyShop, busyShopFacts, checkShopStart } from "./support/busyShop";
import { loadAverage } from "./support/load";
import { median } from "./support/stats";
import type { ReportCase, ReportCosts } from "./support/reportRuns";
import { referenceTree } from "./support/referenceTree";
import { medianRun, sizeLabel, stepRange, stepTime, walkInBrowser, walkInWindow, type Run } from "./support/walkRuns";
import { buildAppBench } from "./window/benchBuilds";
import type { ReportWalkSettings } from "./window/reportWalk";
import { ALL_DATES, reportStepName } from "./window/reportSteps";

const root = resolve(__dirname, "..");
const sizes = (process.env.BENCH_YEARS ?? "1,5").split(",").map(Number);
const modes = (process.env.BENCH_MODES ?? "browser,window").split(",");
const parts = new Set((process.env.BENCH_PARTS ?? "painted,costs,equal,workbook").split(","));
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
const reference = process.env.BENCH_REFERENCE ?? "af283a1";
const capMs = Number(process.env.BENCH_CAP_MS ?? 90_000);
const quietMs = Number(process.env.BENCH_QUIET_MS ?? 700);
const allKinds = reportGroups.flatMap((group) => group.kinds);
const kinds = process.env.BENCH_KINDS ? (process.env.BENCH_KINDS.split(",") as ReportKind[]) : allKinds;
const ms = (value: number) => `${Math.round(value)} ms`;

// The books end today: their last year is this one.
const yearOf = (years: number) => busyShopFacts(years).sums.today.slice(0, 4);
const periodsOf = (years: number) => [yearOf(years), ALL_DATES];

console.log(`load average at the start: ${loadAverage()}`);
for (const years of sizes) console.log(`${years} year(s):`, busyShopFacts(years).counts);

if (parts.has("painted")) {
  const executable = process.env.BENCH_PROGRAM ?? (await buildAppBench(join(__dirname, "window", "reportWalk.ts")));
  const walked = new Map<string, Run[]>(); // "mode|years"
  for (let round = 0; round < rounds; round++) {
    for (const years of sizes) {
      for (const mode of modes) {
        const shop = busyShop(years); // a fresh copy for each start
        try {
          checkShopStart(shop);
          const settings: ReportWalkSettings = { year: yearOf(years), client: shop.bigClient, kinds, capMs, quietMs };
          const title = `${mode}, ${sizeLabel(years)}, round ${round + 1}`;
          const run = await (mode === "window" ? walkInWindow : walkInBrowser)(executable, shop, title, settings);
          walked.set(`${mode}|${years}`, [...(walked.get(`${mode}|${years}`) ?? []), run]);
          console.log(`${title}: walked (load ${loadAverage()})${run.error ? `, stopped: ${run.error}` : ""}`);
        } finally {
          rmSync(shop.home, { recursive: true, force: true });
        }
      }
    }
  }
  console.log(`load average at the end of the painted part: ${loadAverage()}`);

  // Each report's figure in one mode at one size, for the period the walk gave it there.
  const runs = new Map([...walked].map(([key, all]) => [key, medianRun(all)]));
  const stepOf = (mode: string, years: number, kind: ReportKind, period: number) => {
    const name = reportStepName(kind, periodsOf(years)[period]);
    return { name, step: runs.get(`${mode}|${years}`)?.steps.find((step) => step.name === name), range: stepRange(walked.get(`${mode}|${years}`) ?? [], name) };
  };
  const columns = modes.flatMap((mode) => sizes.map((years) => ({ mode, years })));
  console.log(`\n| Report | Period | ${columns.map((c) => `${c.mode} ${sizeLabel(c.years)}`).join(" | ")} |`);
  console.log(`|---|---|${columns.map(() => "---").join("|")}|`);
  for (const [period, periodName] of ["the last year", "all dates"].entries()) {
    for (const kind of kinds) {
      const cells = columns.map((c) => {
        const { step, range } = stepOf(c.mode, c.years, kind, period);
        return step ? `${stepTime(capMs, step.ms)} (${step.rows} rows${range})` : "–";
      });
      console.log(`| ${reportTitles[kind]} | ${periodName} | ${cells.join(" | ")} |`);
    }
  }

  // The goals, on the largest size: a year's report within 1.5× the same year on one year of books
  // and under 1 s, a report over all dates under 1.5 s.
  const largest = Math.max(...sizes);
  console.log(`\nGoals (${sizeLabel(largest)}):`);
  for (const mode of modes) {
    const figure = (years: number, kind: ReportKind, period: number) => stepOf(mode, years, kind, period).step?.ms;
    const missed = (test: (kind: ReportKind) => boolean) => kinds.filter((kind) => !test(kind)).map((kind) => reportTitles[kind]);
    const verdict = (what: string, failed: string[]) =>
      console.log(`  ${mode}: ${what}: ${kinds.length - failed.length} of ${kinds.length} met; missed: ${failed.join(", ") || "none"}`);
    const under = (value: number | null | undefined, goal: number) => value !== null && value !== undefined && value < goal;
    verdict("the year under 1 s", missed((kind) => under(figure(largest, kind, 0), 1000)));
    verdict("all dates under 1.5 s", missed((kind) => under(figure(largest, kind, 1), 1500)));
    if (largest > 1 && sizes.includes(1)) {
      verdict(
        `the year within 1.5× of the same year on 1 y of books`,
        missed((kind) => {
          const [large, one] = [figure(largest, kind, 0), figure(1, kind, 0)];
          return under(large, Infinity) && under(one, Infinity) && large! <= 1.5 * Math.max(one!, 1);
        }),
      );
    }
  }
}

// Every report built in a process of its own, from the tree at `cwd`, on a fresh copy of the books.
function reportCases(cwd: string, years: number, title: string): ReportCase[] {
  const shop = busyShop(years);
  const out = join(shop.home, "report-cases.json");
  try {
    console.log(`${title}, ${sizeLabel(years)}:`);
    const child = spawnSync("npx", ["vite-node", "bench/support/reportRuns.ts"], {
      cwd,
      env: { ...process.env, BENCH_SHOP_HOME: shop.home, BENCH_OUT: out, BENCH_YEAR: yearOf(years), BENCH_CLIENT: shop.bigClient, BENCH_ROUNDS: String(rounds) },
      stdio: ["ignore", "inherit", "inherit"],
    });
    if (child.status !== 0) throw new Error(`the reports of ${title} could not be built`);
    return (JSON.parse(readFileSync(out, "utf8")) as ReportCase[]).filter((each) => kinds.includes(each.kind));
  } finally {
    rmSync(shop.home, { recursive: true, force: true });
  }
}

if (parts.has("costs") || parts.has("equal") || parts.has("workbook")) {
  const tree = parts.has("costs") || parts.has("equal") ? referenceTree(reference, ["support/reportRuns.ts"]) : "";
  const costsRow = (costs: ReportCosts) => {
    const transfer = Math.max(0, costs.bridgeMs - costs.sqliteMs);
    return `${ms(costs.totalMs)}: SQL ${ms(costs.sqliteMs)}, transfer ${ms(transfer)} (${(costs.bytes / 1e6).toFixed(2)} MB, ${costs.statements} st.), page ${ms(costs.totalMs - costs.bridgeMs)}`;
  };
  for (const years of sizes) {
    const before = tree ? reportCases(tree, years, `the reference (${reference})`) : [];
    const after = reportCases(root, years, "this tree");
    const periodName = (period: string) => period || "all dates";
    if (parts.has("costs")) {
      console.log(`\nWhere the time goes, ${sizeLabel(years)} (load ${loadAverage()}): reference → this tree`);
      console.log("| Report | Period | Rows | Reference | This tree |");
      console.log("|---|---|---|---|---|");
      for (const now of after) {
        const then = before.find((each) => each.kind === now.kind && each.period === now.period);
        console.log(
          `| ${reportTitles[now.kind]} | ${periodName(now.period)} | ${now.result.rows.length} | ${then ? costsRow(then.costs) : "–"} | ${costsRow(now.costs)} |`,
        );
      }
    }
    if (parts.has("equal")) {
      console.log(`\nEqual to the reference, ${sizeLabel(years)}:`);
      console.log("| Report | Period | Rows | Equal |");
      console.log("|---|---|---|---|");
      let unequal = 0;
      for (const now of after) {
        const then = before.find((each) => each.kind === now.kind && each.period === now.period);
        const { rows } = now.result;
        let verdict = "yes";
        if (!then) verdict = "no reference";
        else if (!isDeepStrictEqual(withoutRows(now), withoutRows(then))) verdict = "no: the columns or info lines differ";
        else if (rows.length !== then.result.rows.length) verdict = `no: ${then.result.rows.length} rows in the reference`;
        else {
          const at = rows.findIndex((row, index) => !isDeepStrictEqual(row, then.result.rows[index]));
          if (at >= 0) verdict = `no: row ${at + 1} ${JSON.stringify(rows[at])} against ${JSON.stringify(then.result.rows[at])}`;
        }
        if (verdict !== "yes") unequal += 1;
        console.log(`| ${reportTitles[now.kind]} | ${periodName(now.period)} | ${rows.length} | ${verdict} |`);
      }
      console.log(unequal === 0 ? "every report equal" : `${unequal} report(s) differ`);
      if (unequal > 0) process.exitCode = 1;
    }
    if (parts.has("workbook")) {
      const largest = after.reduce((most, each) => (each.result.rows.length > most.result.rows.length ? each : most));
      const times: number[] = [];
      for (let round = 0; round < rounds; round++) {
        const started = performance.now();
        await buildReportWorkbook(largest.kind, largest.result);
        times.push(performance.now() - started);
      }
      console.log(`\nworkbook of ${reportTitles[largest.kind]}, ${largest.result.rows.length} rows, ${sizeLabel(years)}: median ${ms(median(times))} (goal < 2 s)`);
    }
  }
}
console.log(`load average at the end: ${loadAverage()}`);

// A result's columns, info lines and file name suffix.
function withoutRows(each: ReportCase) {
  const { rows: _rows, ...rest } = each.result;
  return rest;
}
