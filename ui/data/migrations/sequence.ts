// AUTOINCREMENT sequences (rows of sqlite_sequence). Table names are internal constants.
import type { Executor } from "../database";
import { resyncSequenceIn } from "../handles";

export async function readSequence(db: Executor, table: string): Promise<number> {
  const rows = await db.select<{ seq: number }>("SELECT seq FROM sqlite_sequence WHERE name = ?", [table]);
  return rows.reduce((top, r) => Math.max(top, Number(r.seq) || 0), 0);
}

export async function maxId(db: Executor, table: string): Promise<number> {
  const [row] = await db.select<{ top: number | null }>(`SELECT MAX(id) AS top FROM ${table}`);
  return Number(row?.top ?? 0);
}

// Sets the sequence of `table` to `value` (no row when 0).
export async function setSequence(db: Executor, table: string, value: number): Promise<void> {
  await db.execute("DELETE FROM sqlite_sequence WHERE name = ?", [table]);
  if (value > 0) await db.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", [table, value]);
}

// `resyncSequenceIn` for each table whose sequence is not already its largest id (exactly one row
// holding it, or no row for an empty table): one read for all of them, and no write when none
// differs.
export async function resyncSequencesWhereNeeded(db: Executor, tables: readonly string[]): Promise<void> {
  const reads = tables.map(
    (table) =>
      `SELECT ? AS name, (SELECT COALESCE(MAX(id), 0) FROM "${table}") AS top,
         (SELECT COUNT(*) FROM sqlite_sequence WHERE name = ?) AS entries,
         (SELECT MAX(seq) FROM sqlite_sequence WHERE name = ?) AS seq`,
  );
  const rows = await db.select<{ name: string; top: number; entries: number; seq: number | null }>(
    reads.join(" UNION ALL "),
    tables.flatMap((table) => [table, table, table]),
  );
  for (const row of rows) {
    const top = Number(row.top);
    const settled = top > 0 ? Number(row.entries) === 1 && Number(row.seq) === top : Number(row.entries) === 0;
    if (!settled) await resyncSequenceIn(db, row.name);
  }
}
