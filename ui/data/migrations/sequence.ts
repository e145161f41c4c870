// AUTOINCREMENT sequences (rows of sqlite_sequence). Table names are internal constants.
import type { Executor } from "../database";
import { resyncSequenceIn } from "../handles";
import type { Condition } from "./step";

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

// A table's sequence is settled when it is its largest id: exactly one row holding it, or no row
// for an empty table. The table name is an internal constant written into the SQL; its row in
// sqlite_sequence is found by a bound value.
function settledSql(table: string): string {
  return `(SELECT CASE WHEN top > 0 THEN entries = 1 AND seq = top ELSE entries = 0 END FROM (
    SELECT (SELECT COALESCE(MAX(id), 0) FROM "${table}") AS top,
      (SELECT COUNT(*) FROM sqlite_sequence WHERE name = ?) AS entries,
      (SELECT MAX(seq) FROM sqlite_sequence WHERE name = ?) AS seq))`;
}

// True when any of the tables' sequences is not settled.
export function sequencesUnsettled(tables: readonly string[]): Condition {
  return {
    sql: tables.map((table) => `NOT ${settledSql(table)}`).join(" OR "),
    values: tables.flatMap((table) => [table, table]),
  };
}

// `resyncSequenceIn` for each table whose sequence is not settled: one read for all of them, and
// no write when none differs.
export async function resyncSequencesWhereNeeded(db: Executor, tables: readonly string[]): Promise<void> {
  const rows = await db.select<{ name: string; settled: number }>(
    tables.map((table) => `SELECT ? AS name, ${settledSql(table)} AS settled`).join(" UNION ALL "),
    tables.flatMap((table) => [table, table, table]),
  );
  for (const row of rows) if (!Number(row.settled)) await resyncSequenceIn(db, row.name);
}
