// The saves that move stock, through browser mode's transport (the real host, `velmora --serve`, the
// page's data layer over loopback HTTP, as the front-end tests use it), at 10 and 300 lines
// (BENCH_LINES="10,300"), for this tree and, in the same run, for the reference: the commit
// BENCH_REFERENCE (by default 04ca141, the saves before they wrote by the set) taken out of git into a
// folder under the temp folder with this tree's runner and books added and this tree's
// node_modules (bench/support/referenceTree.ts); its services run against the same host build.
// Each save runs on the same starting books (bench/support/stockBooks.ts), in processes of their
// own (bench/support/stockSaveRuns.ts): one per tree, size and round, the trees taking turns first
// over BENCH_ROUNDS rounds (5). Printed for each save and size: the median time and its range, the
// bridge calls (counted at the transport), and at the largest size the goals: within 2× the invoice
// of the same lines and under 300 ms. Then whether both trees left the same rows (first round): the
// movements of both files with every field but the id and the time stamp, the stocks by article and
// warehouse and the stock kept on each article, and the answer of the stock question; the bench
// exits with a failure when they differ.
// Run: bench/run.sh stockSaves
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { isDeepStrictEqual } from "node:util";
import { loadAverage } from "./support/load";
import { referenceTree } from "./support/referenceTree";
import { median } from "./support/stats";
import type { SaveFigure } from "./support/stockSaveRuns";

const reference = process.env.BENCH_REFERENCE ?? "04ca141";
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const sizes = (process.env.BENCH_LINES ?? "10,300").split(",").map(Number);
const largest = Math.max(...sizes);
const GOAL_MS = 300;
const GOAL_RATIO = 2;

const SAVES: Record<string, string> = {
  invoice: "the invoice of a delivery note (yardstick)",
  entry: "stock entry (ENT), articles",
  mixedEntry: "stock entry, articles and consumables",
  entryEdit: "that entry's edit",
  entryDeletion: "that entry's deletion",
  exit: "stock exit (SOR), consumables",
  question: "the order's stock question",
  orderDelivery: "the order's full delivery",
  partialDelivery: "a partial delivery of the order",
  manualNote: "a manual delivery note",
  noteEdit: "that note's edit",
  noteDeletion: "that note's deletion",
  warehouseChange: "a delivery note's change of warehouse (advanced mode)",
  creditNote: "a credit note with returns",
  goodsReceipt: "a goods receipt",
  supplierInvoice: "a supplier invoice with stock",
};

const root = resolve(__dirname, "..");
const scratch = mkdtempSync(join(tmpdir(), "velmora-bench-stock-saves-"));
const trees = [
  { label: "this tree", cwd: root },
  { label: `the reference (${reference})`, cwd: referenceTree(reference, ["support/stockBooks.ts", "support/stockSaveRuns.ts"]) },
];

function runSaves(cwd: string, lines: number, withRows: boolean, title: string): SaveFigure[] {
  const out = join(scratch, "figures.json");
  console.log(`${title}, ${lines} lines (load ${loadAverage()}):`);
  const child = spawnSync("npx", ["vite-node", "bench/support/stockSaveRuns.ts"], {
    cwd,
    env: { ...process.env, BENCH_LINES: String(lines), BENCH_OUT: out, BENCH_ROWS: withRows ? "1" : "0" },
    stdio: ["ignore", "inherit", "inherit"],
  });
  if (child.status !== 0) throw new Error(`the saves of ${title} could not run`);
  const figures = JSON.parse(readFileSync(out, "utf8")) as SaveFigure[];
  rmSync(out);
  return figures;
}

const started = performance.now();
console.log(`load average at the start: ${loadAverage()}`);
const runs = new Map<string, SaveFigure[]>(); // "tree|lines|save"
try {
  for (let round = 0; round < rounds; round++) {
    for (const lines of sizes) {
      for (const [at, tree] of (round % 2 === 0 ? trees : [...trees].reverse()).entries()) {
        for (const figure of runSaves(tree.cwd, lines, round === 0, `round ${round + 1}, ${tree.label}${at === 0 ? " first" : ""}`)) {
          const key = `${tree.label}|${lines}|${figure.key}`;
          runs.set(key, [...(runs.get(key) ?? []), figure]);
        }
      }
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`load average at the end: ${loadAverage()}`);

const [current, earlier] = trees.map((tree) => tree.label);
const figuresOf = (tree: string, lines: number, save: string) => runs.get(`${tree}|${lines}|${save}`) ?? [];
const medianMs = (tree: string, lines: number, save: string) => median(figuresOf(tree, lines, save).map((figure) => figure.ms));
const timeCell = (tree: string, lines: number, save: string) => {
  const times = figuresOf(tree, lines, save).map((figure) => figure.ms);
  if (times.length === 0) return "–";
  const range = times.length > 1 ? ` (${Math.round(Math.min(...times))}–${Math.round(Math.max(...times))})` : "";
  return `${Math.round(median(times))} ms${range}`;
};
const callsOf = (tree: string, lines: number, save: string) => figuresOf(tree, lines, save).at(-1)?.calls ?? NaN;

// Where the rows both trees left (first round) differ: each part that differs, with its first rows
// that differ, beneath the table.
const differences: string[] = [];
const shown = (row: unknown) => (typeof row === "string" ? row : JSON.stringify(row));
function sameRows(lines: number, save: string): string {
  const [mine, theirs] = [current, earlier].map((tree) => figuresOf(tree, lines, save)[0]);
  if (!mine || !theirs) return "–";
  const parts = (figure: SaveFigure) => {
    const rows = figure.rows as Record<string, Record<string, unknown[]>>;
    const named = Object.entries(rows).flatMap(([file, ledger]) => Object.entries(ledger).map(([part, value]): [string, unknown[]] => [`${file} ${part}`, value]));
    return new Map([...named, ["answer", [figure.answer]]]);
  };
  const [a, b] = [parts(mine), parts(theirs)];
  const differing = [...a.keys()].filter((name) => !isDeepStrictEqual(a.get(name), b.get(name)));
  for (const name of differing) {
    const [x, y] = [a.get(name) ?? [], b.get(name) ?? []];
    const found = x.findIndex((row, index) => !isDeepStrictEqual(row, y[index]));
    const at = found < 0 ? x.length : found;
    differences.push(`${SAVES[save]}, ${lines} lines, ${name}: ${x.length} rows against ${y.length}; first: ${shown(x[at])} against ${shown(y[at])}`);
  }
  return differing.length === 0 ? "yes" : `no: ${differing.join(", ")}`;
}

console.log(`\n| Save | Lines | This tree | Reference (${reference}) | Bridge calls, this / reference | Within ${GOAL_RATIO}× the invoice | Under ${GOAL_MS} ms | Same rows |`);
console.log("|---|---|---|---|---|---|---|---|");
let unequal = 0;
for (const lines of sizes) {
  const invoiceMs = medianMs(current, lines, "invoice");
  for (const [save, label] of Object.entries(SAVES)) {
    const mine = medianMs(current, lines, save);
    const judged = lines === largest;
    const ratio = judged && save !== "invoice" ? `${(mine / invoiceMs).toFixed(1)}×: ${mine <= GOAL_RATIO * invoiceMs ? "met" : "missed"}` : "–";
    const under = judged ? (mine < GOAL_MS ? "met" : "missed") : "–";
    const same = sameRows(lines, save);
    if (same.startsWith("no")) unequal += 1;
    console.log(
      `| ${label} | ${lines} | ${timeCell(current, lines, save)} | ${timeCell(earlier, lines, save)} | ${callsOf(current, lines, save)} / ${callsOf(earlier, lines, save)} | ${ratio} | ${under} | ${same} |`,
    );
  }
}

// The calls of a save must not grow with its lines.
const smallest = Math.min(...sizes);
if (smallest < largest) {
  for (const tree of [current, earlier]) {
    const growing = Object.keys(SAVES).filter((save) => callsOf(tree, largest, save) > callsOf(tree, smallest, save));
    const listed = growing.map((save) => `${save} ${callsOf(tree, smallest, save)} → ${callsOf(tree, largest, save)}`);
    console.log(`${tree}: bridge calls that grow from ${smallest} to ${largest} lines: ${listed.join(", ") || "none"}`);
  }
}
console.log(unequal === 0 ? "every save left the same rows in both trees" : `${unequal} save(s) left other rows than the reference:`);
for (const difference of differences) console.log(`  ${difference}`);
if (unequal > 0) process.exitCode = 1;
console.log(`the bench took ${((performance.now() - started) / 60_000).toFixed(1)} min`);
