// A start-up step and what its failure does: "stop" rejects the start with the failure as it came
// from the bridge, "ignore" goes on silently, a `log` policy writes its line with the failure and
// goes on. Steps marked `refresh` touch data only: they run at every start, also when the schema
// stamp lets the start skip the others.
import type { Executor } from "../database";

// A SQL condition, true when a step has rows to act on.
export interface Condition {
  sql: string;
  values?: readonly unknown[];
}

export type FailurePolicy = "stop" | "ignore" | { log: string; level?: "error" | "warn" };

export interface Step {
  name: string;
  policy: FailurePolicy;
  refresh?: true;
  // For a refresh step: true when it has work. Without it, the step always runs.
  pending?: Condition;
  run(db: Executor): Promise<void>;
}

// Index creations, in order; a failure is logged and the start goes on without the index.
export const indexStep = (name: string, failure: string, statements: readonly string[]): Step => ({
  name,
  policy: { log: failure },
  async run(db) {
    for (const sql of statements) await db.execute(sql);
  },
});

// An index named after its table and columns; an expression is named by the columns it reads.
export function indexSql(table: string, columns: string): string {
  const words = columns.match(/\b[a-z_]+\b/g) ?? [];
  return `CREATE INDEX IF NOT EXISTS idx_${table}_${words.join("_")} ON ${table} (${columns})`;
}

// Answers false when the step failed and its policy let the start go on.
export async function runStep(step: Step, db: Executor): Promise<boolean> {
  try {
    await step.run(db);
    return true;
  } catch (error) {
    const { policy } = step;
    if (policy === "stop") throw error;
    if (policy !== "ignore") console[policy.level ?? "error"](policy.log, error);
    return false;
  }
}

// Answers false when any step failed and went on.
export async function runSteps(steps: readonly Step[], db: Executor): Promise<boolean> {
  let clean = true;
  for (const step of steps) clean = (await runStep(step, db)) && clean;
  return clean;
}

// Runs the steps in order, skipping those whose `pending` condition is false; every condition is
// read in one query before the first step runs, so a step must not make work for a later step
// whose condition could then be stale (order them, or let the later condition cover it). When
// that read fails, every step runs. Answers false when any step failed and went on.
export async function runPendingSteps(steps: readonly Step[], db: Executor): Promise<boolean> {
  const probed = steps.filter((step) => step.pending);
  let idle = new Set<Step>();
  if (probed.length > 0) {
    try {
      const [row] = await db.select<Record<string, unknown>>(
        `SELECT ${probed.map((step, i) => `(${step.pending!.sql}) AS p${i}`).join(", ")}`,
        probed.flatMap((step) => step.pending!.values ?? []),
      );
      idle = new Set(probed.filter((_, i) => !Number(row?.[`p${i}`] ?? 1)));
    } catch {
      idle = new Set();
    }
  }
  return runSteps(
    steps.filter((step) => !idle.has(step)),
    db,
  );
}

// The column names of a table, in stored order (none when the table does not exist).
export async function columnNames(db: Executor, table: string): Promise<string[]> {
  const rows = await db.select<{ name: string }>("SELECT name FROM pragma_table_info(?)", [table]);
  return rows.map((r) => r.name);
}

export async function tableExists(db: Executor, table: string): Promise<boolean> {
  const rows = await db.select("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = ?", [table]);
  return rows.length > 0;
}
