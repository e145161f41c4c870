// A start-up step and what its failure does: "stop" rejects the start with the failure as it came
// from the bridge, "ignore" goes on silently, a `log` policy writes its line with the failure and
// goes on.
import type { Executor } from "../database";

export type FailurePolicy = "stop" | "ignore" | { log: string; level?: "error" | "warn" };

export interface Step {
  name: string;
  policy: FailurePolicy;
  run(db: Executor): Promise<void>;
}

export async function runStep(step: Step, db: Executor): Promise<void> {
  try {
    await step.run(db);
  } catch (error) {
    const { policy } = step;
    if (policy === "stop") throw error;
    if (policy !== "ignore") console[policy.level ?? "error"](policy.log, error);
  }
}

export async function runSteps(steps: readonly Step[], db: Executor): Promise<void> {
  for (const step of steps) await runStep(step, db);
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
