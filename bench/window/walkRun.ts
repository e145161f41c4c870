// The frame of a benchmark walk beside the real front end, the same in the window and in browser
// mode: the settings are read, the walk starts once the dashboard is painted, and each step's
// figure (a page painted, by default; an export timed) is handed to the bench as it comes, then
// all of them at the end.
// In the window the settings are read from "bench-walk.json" in the data folder and the figures
// written to "bench-pages.json" there (each step also to "bench-walk-progress.json" as it comes).
// In browser mode a second session from the page would supersede the application's: the bench
// hands the settings in `__benchWalkSettings` and reads the figures from `__benchWalk`.
import { readTextFile, writeTextFile } from "../../ui/host/fs";
import { DASHBOARD, headingShown, sleep, type PaintSettings, type StepFigure } from "./pageDriving";

export interface WalkFigures<F = StepFigure> {
  steps: F[];
  error?: string;
}

interface BenchGlobals {
  __webshellPost?: unknown;
  __benchWalkSettings?: unknown;
  __benchWalk?: { steps: unknown[]; done?: WalkFigures<unknown> };
}
const globals = globalThis as BenchGlobals;
const inWindow = globals.__webshellPost !== undefined;

export type RecordStep<F = StepFigure> = (step: F) => void;

// Each step's figure as it comes, where the bench follows it.
function recorder<F>(steps: F[]): RecordStep<F> {
  return (step) => {
    steps.push(step);
    globals.__benchWalk = { steps };
    if (inWindow) void writeTextFile("bench-walk-progress.json", JSON.stringify(steps), { baseDir: "AppData" });
  };
}

export async function runWalk<S extends PaintSettings, F = StepFigure>(walk: (settings: S, record: RecordStep<F>) => Promise<void>): Promise<void> {
  let figures: WalkFigures<F>;
  const steps: F[] = [];
  try {
    const settings = (globals.__benchWalkSettings ?? JSON.parse(await readTextFile("bench-walk.json", { baseDir: "AppData" }))) as S;
    while (!headingShown(DASHBOARD)()) await sleep(50);
    await sleep(settings.quietMs);
    await walk(settings, recorder(steps));
    figures = { steps };
  } catch (error) {
    figures = { steps, error: String(error) };
  }
  globals.__benchWalk = { steps, done: figures };
  if (inWindow) await writeTextFile("bench-pages.json", JSON.stringify(figures), { baseDir: "AppData" });
}
