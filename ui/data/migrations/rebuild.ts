// Rebuilding a table whose declarations changed: copy into a new table, drop the old one, rename
// the copy. All of it runs in one transaction between the two foreign-key pragmas (which have no
// effect inside a transaction), so a failure or a crash at any point leaves the old table as it was.
import type { Executor } from "../database";
import { createTableSql, type TableDef } from "../schema/table";
import { maxId, readSequence, setSequence } from "./sequence";
import { columnNames } from "./step";

export interface Rebuild {
  table: TableDef; // the new shape, every column included
  copyName: string;
  // A copy left behind by an interrupted older version: dropped first, or kept and completed with
  // the old table's rows it lacks (a copy stranded after its old table was dropped keeps its rows).
  leftover: "drop" | "merge";
  // The expression that fills `column` from the old table, or undefined to leave it at its
  // default. Without it, a column the old table has is copied as it is.
  source?: (column: string, old: ReadonlySet<string>) => string | undefined;
}

export const copyWhenPresent = (column: string, old: ReadonlySet<string>): string | undefined =>
  old.has(column) ? column : undefined;

export async function rebuildTable(db: Executor, rebuild: Rebuild): Promise<void> {
  const { table, copyName } = rebuild;
  const source = rebuild.source ?? copyWhenPresent;
  await db.execute("PRAGMA foreign_keys = OFF");
  try {
    await db.transaction(async (tx) => {
      const old = new Set(await columnNames(tx, table.name));
      const merge = rebuild.leftover === "merge";
      if (!merge) await tx.execute(`DROP TABLE IF EXISTS ${copyName}`);
      await tx.execute(createTableSql(table, { name: copyName, withAdded: true, ifNotExists: merge }));
      const sequence = await readSequence(tx, table.name);

      // Columns are named on both sides: an old table may hold them in another order.
      const targets: string[] = [];
      const expressions: string[] = [];
      for (const { name } of table.columns) {
        const expression = source(name, old);
        if (expression === undefined) continue;
        targets.push(name);
        expressions.push(expression);
      }
      const missingOnly = merge ? ` WHERE id NOT IN (SELECT id FROM ${copyName})` : "";
      await tx.execute(
        `INSERT INTO ${copyName} (${targets.join(", ")}) SELECT ${expressions.join(", ")} FROM ${table.name}${missingOnly} ORDER BY id`,
      );
      await tx.execute(`DROP TABLE ${table.name}`);
      await tx.execute(`ALTER TABLE ${copyName} RENAME TO ${table.name}`);
      // The sequence keeps its old value when that is above the largest id, so the ids of rows
      // deleted earlier are not given out again.
      await setSequence(tx, table.name, Math.max(sequence, await maxId(tx, table.name)));
    });
  } finally {
    await db.execute("PRAGMA foreign_keys = ON");
  }
}
