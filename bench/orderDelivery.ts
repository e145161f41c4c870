// "Créer BL" on a sales order of 300 lines (BENCH_LINES) that the stock cannot cover, on the sales
// orders page, as a user meets it (bench/window/orderDeliveryWalk.ts, embedded beside the real front
// end in a benchmark build): from the click to the stock question, and from the answer to the box
// "Bon de livraison créé avec succès"; in headless Chromium (browser mode) and in the window
// (WebKitGTK under Xvfb; BENCH_MODES="browser,window"), for this tree's front end and the
// reference's in the same run. The reference is the commit BENCH_REFERENCE (by default 04ca141, the
// saves before they wrote by the set), taken out of git into a folder under the temp folder
// (bench/support/referenceTree.ts), where its own vite build makes its dist/; that front end is
// embedded with the same walk in a second velmora_bench_app (buildAppBench with that dist/), so both
// programs carry this tree's host and differ only in the embedded front end. BENCH_PROGRAM names a
// velmora_bench_app built earlier with this walk, to run as the reference instead.
// The books (bench/support/stockBooks.ts, the stock saves' books) are written once through this
// tree's data layer, and a fresh copy is walked at each start. BENCH_ROUNDS rounds (3) walk each
// mode and program in turn, the programs taking turns first; the table gives each step's median and
// range, and the goal: each step under 1 s.
// Run: bench/run.sh orderDelivery
import { copyFileSync, cpSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { getConsumablesDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { loadAverage } from "./support/load";
import { referenceTree } from "./support/referenceTree";
import { ORDER_NUMBER, seedStockBooks } from "./support/stockBooks";
import { medianRun, stepRange, stepTime, walkInBrowser, walkInWindow, type Run } from "./support/walkRuns";
import { buildAppBench } from "./window/benchBuilds";
import { QUESTION_STEP, SUCCESS_STEP, type OrderDeliverySettings } from "./window/orderDeliveryWalk";

const modes = (process.env.BENCH_MODES ?? "browser,window").split(",");
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
const lines = Number(process.env.BENCH_LINES ?? 300);
const reference = process.env.BENCH_REFERENCE ?? "04ca141";
const capMs = Number(process.env.BENCH_CAP_MS ?? 90_000);
const quietMs = Number(process.env.BENCH_QUIET_MS ?? 700);
const GOAL_MS = 1000;
const walk = join(__dirname, "window", "orderDeliveryWalk.ts");
const started = performance.now();

// The reference's front end, built once per commit in its folder.
function referenceDist(): string {
  const folder = referenceTree(reference, []);
  if (!existsSync(join(folder, "dist", "index.html"))) {
    execFileSync("npx", ["vite", "build", "--logLevel", "error"], { cwd: folder, stdio: ["ignore", "inherit", "inherit"] });
  }
  return join(folder, "dist");
}

async function programs(): Promise<{ label: string; executable: string }[]> {
  let earlier = process.env.BENCH_PROGRAM;
  if (!earlier) {
    const built = await buildAppBench(walk, referenceDist());
    earlier = `${built}_order_reference`;
    copyFileSync(built, earlier);
  }
  return [
    { label: "this tree", executable: await buildAppBench(walk) },
    { label: "reference", executable: earlier },
  ];
}

// The books, once: the data folder of a HOME, written by the host in browser mode.
async function writeBooks(): Promise<string> {
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-order-books-"));
  const host = await startHost({ home, keepFolder: true });
  try {
    const db = await initDatabase();
    await seedStockBooks(lines, db, getConsumablesDatabase());
    await db.select("PRAGMA wal_checkpoint(TRUNCATE)");
  } finally {
    await host.stop();
  }
  return home;
}

const walkers = await programs();
const books = await writeBooks();
const walked = new Map<string, Run[]>(); // "program|mode"
console.log(`load average at the start: ${loadAverage()}`);
try {
  for (let round = 0; round < rounds; round++) {
    for (const mode of modes) {
      for (const program of round % 2 === 0 ? walkers : [...walkers].reverse()) {
        const home = mkdtempSync(join(tmpdir(), "velmora-bench-order-"));
        try {
          cpSync(join(books, ".local"), join(home, ".local"), { recursive: true });
          const settings: OrderDeliverySettings = { orderNumber: ORDER_NUMBER, capMs, quietMs };
          const title = `${program.label}, ${mode}, round ${round + 1}`;
          let run: Run;
          if (mode === "window") {
            const script = join(home, "dialogs.json");
            writeFileSync(script, JSON.stringify([{ dialog: "confirm", answer: true }, { dialog: "message", answer: true }]));
            run = await walkInWindow(program.executable, { home }, title, settings, { VELMORA_DIALOG_SCRIPT: script });
          } else {
            run = await walkInBrowser(program.executable, { home }, title, settings);
          }
          const key = `${program.label}|${mode}`;
          walked.set(key, [...(walked.get(key) ?? []), run]);
          const steps = run.steps.map((step) => `${step.name}: ${stepTime(capMs, step.ms)}`).join(", ");
          console.log(`${title} (load ${loadAverage()}): ${steps}${run.error ? `; stopped: ${run.error}` : ""}`);
        } finally {
          rmSync(home, { recursive: true, force: true });
        }
      }
    }
  }
} finally {
  rmSync(books, { recursive: true, force: true });
}
console.log(`load average at the end: ${loadAverage()}`);

const cell = (key: string, name: string) => {
  const step = medianRun(walked.get(key) ?? []).steps.find((each) => each.name === name);
  return step ? `${stepTime(capMs, step.ms)}${stepRange(walked.get(key) ?? [], name)}` : "–";
};
console.log(`\n| Step (${lines} lines) | Mode | This tree | Reference (${process.env.BENCH_PROGRAM ?? reference}) | Goal < ${GOAL_MS} ms |`);
console.log("|---|---|---|---|---|");
for (const name of [QUESTION_STEP, SUCCESS_STEP]) {
  for (const mode of modes) {
    const mine = medianRun(walked.get(`this tree|${mode}`) ?? []).steps.find((each) => each.name === name);
    const goal = mine ? (mine.ms !== null && mine.ms < GOAL_MS ? "met" : "missed") : "–";
    console.log(`| ${name} | ${mode} | ${cell(`this tree|${mode}`, name)} | ${cell(`reference|${mode}`, name)} | ${goal} |`);
  }
}
console.log(`the bench took ${((performance.now() - started) / 60_000).toFixed(1)} min`);
