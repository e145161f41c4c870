// AUTOINCREMENT sequences (rows of sqlite_sequence). Table names are internal constants.
import type { Executor } from "../database";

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

// Raises the sequence of `table` to at least `floor`; never lowers it, and writes nothing when it
// is high enough already.
export async function raiseSequence(db: Executor, table: string, floor: number): Promise<void> {
  if (floor > (await readSequence(db, table))) await setSequence(db, table, floor);
}
