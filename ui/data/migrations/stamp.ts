// The schema stamp. Once every start-up step has run without a failure, the file's user_version
// is set to a digest of what the steps are (this version's table declarations and step names) and
// of the schema they left in the file. A later start whose digest, computed from the schema as it
// reads now, equals the stamp skips the schema work (creations, additions, rebuild checks) and runs
// only the steps that refresh data. A schema changed since — a column dropped by hand, a table
// gone, a leftover copy, another version's steps — no longer matches, and the full run repairs it.
import type { Executor } from "../database";

// Raise it whenever what a start-up step does changes without its name or a table changing, so
// that files stamped by an earlier version get the full run once.
const STEPS_REVISION = 1;

// 32-bit FNV-1a, as a signed integer (the range of user_version); never 0, which means unstamped.
function digest(text: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return hash | 0 || 1;
}

// What identifies one file's start-up in this version: its table declarations and step names.
export function stepsIdentity(parts: readonly string[]): string {
  return [`revision ${STEPS_REVISION}`, ...parts].join("\n");
}

interface MasterRow {
  type: string;
  name: string;
  tbl_name: string;
  sql: string | null;
  stamp: number;
}

export interface SchemaStamp {
  stored: number; // 0 when the file was never stamped
  current: number; // the digest of the file's schema as it reads now
}

export async function readSchemaStamp(db: Executor, identity: string): Promise<SchemaStamp> {
  const rows = await db.select<MasterRow>(
    `SELECT type, name, tbl_name, sql, (SELECT user_version FROM pragma_user_version) AS stamp
     FROM sqlite_master ORDER BY type, name`,
  );
  const schema = rows.map((r) => `${r.type} ${r.name} ${r.tbl_name} ${r.sql ?? ""}`).join("\n");
  // An empty file has no row to carry the stamp, and is never current.
  const stored = rows.length > 0 ? Number(rows[0].stamp) : 0;
  return { stored, current: digest(`${identity}\n${schema}`) };
}

export const isSchemaCurrent = (stamp: SchemaStamp): boolean => stamp.stored !== 0 && stamp.stored === stamp.current;

// Stamps the file with the digest of the schema the full run left.
export async function writeSchemaStamp(db: Executor, identity: string): Promise<void> {
  const { current } = await readSchemaStamp(db, identity);
  await db.execute(`PRAGMA user_version = ${current}`);
}
