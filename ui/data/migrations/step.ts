// A start-up step and what its failure does: "stop" rejects the start with the failure as it came
// from the bridge, "ignore" goes on silently, a `log` policy writes its line with the failure and
// goes on. Steps marked `refresh` touch data only: they run at every start, also when the schema
// stamp lets the start skip the others.
import type { Executor } from "../database";

export type FailurePolicy = "stop" | "ignore" | { log: string; level?: "error" | "warn" };

export interface Step {
  name: string;
  policy: FailurePolicy;
  refresh?: true;
  run(db: Executor): Promise<void>;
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

// The column names of a table, in stored order (none when the table does not exist).
export async function columnNames(db: Executor, table: string): Promise<string[]> {
  const rows = await db.select<{ name: string }>("SELECT name FROM pragma_table_info(?)", [table]);
  return rows.map((r) => r.name);
}

export async function tableExists(db: Executor, table: string): Promise<boolean> {
  const rows = await db.select("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = ?", [table]);
  return rows.length > 0;
}
