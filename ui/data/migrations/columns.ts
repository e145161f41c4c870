// Column additions: one ALTER TABLE … ADD COLUMN per column, each sent alone and its failure
// (the column exists already, the table is busy) ignored.
import type { Executor } from "../database";
import { columnOf, type TableDef } from "../schema/table";
import type { Step } from "./step";

// [table, column] takes the declaration the table gives; [table, column, declaration] overrides it.
export type Addition = readonly [table: TableDef, column: string, declaration?: string];

export function additionSql([table, column, declaration]: Addition): string {
  return `ALTER TABLE ${table.name} ADD COLUMN ${column} ${declaration ?? columnOf(table, column).decl}`;
}

export async function addColumns(db: Executor, additions: readonly Addition[]): Promise<void> {
  for (const addition of additions) {
    try {
      await db.execute(additionSql(addition));
    } catch {
      // present already: nothing to do
    }
  }
}

export function addColumnsStep(name: string, additions: readonly Addition[]): Step {
  return { name, policy: "ignore", run: (db) => addColumns(db, additions) };
}
