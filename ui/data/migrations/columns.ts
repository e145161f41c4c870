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

// The columns each table already has are read first in one query, and only the missing ones are
// added: an up-to-date file then costs one statement per step instead of one per column. Answers
// the number of additions that failed.
export async function addColumns(db: Executor, additions: readonly Addition[]): Promise<number> {
  const tables = [...new Set(additions.map(([table]) => table.name))];
  let present = new Set<string>();
  try {
    const rows = await db.select<{ tbl: string; col: string }>(
      `SELECT m.name AS tbl, p.name AS col FROM sqlite_master m, pragma_table_info(m.name) p
       WHERE m.type = 'table' AND m.name IN (SELECT value FROM json_each(?))`,
      [JSON.stringify(tables)],
    );
    present = new Set(rows.map((r) => `${r.tbl}.${r.col}`));
  } catch {
    // unreadable: every addition is tried
  }
  let failed = 0;
  for (const addition of additions) {
    if (present.has(`${addition[0].name}.${addition[1]}`)) continue;
    try {
      await db.execute(additionSql(addition));
    } catch {
      // present already, or the table is busy: nothing to do at this start
      failed += 1;
    }
  }
  return failed;
}

// Every addition is tried; a failed one fails the step once the others have run (its policy
// ignores it), so that the start does not stamp the schema as complete.
export function addColumnsStep(name: string, additions: readonly Addition[]): Step {
  return {
    name,
    policy: "ignore",
    async run(db) {
      const failed = await addColumns(db, additions);
      if (failed > 0) throw new Error(`${failed} column addition(s) failed`);
    },
  };
}
