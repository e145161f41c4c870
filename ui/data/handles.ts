// The two database handles of the page: set once at start-up, never cleared, and the only way the
// services reach the databases.
import type { Database, Executor } from "./database";

export const MAIN_DATABASE_PATH = "sqlite:gestion_commercial.db";
export const CONSUMABLES_DATABASE_PATH = "sqlite:gestion_commercial_consommables.db";

// The file name in the data folder of a database path ("sqlite:<file name>").
export function databaseFileName(path: string): string {
  return path.slice("sqlite:".length);
}

let mainDatabase: Database | undefined;
let consumablesDatabase: Database | undefined;

export function getDatabase(): Database {
  if (!mainDatabase) throw new Error("Database not initialized. Call initDatabase() first.");
  return mainDatabase;
}

export function getConsumablesDatabase(): Database {
  if (!consumablesDatabase) throw new Error("Consumables database not initialized. Call initDatabase() first.");
  return consumablesDatabase;
}

// The main handle when set, without throwing (start-up checks whether it already ran).
export function findDatabase(): Database | undefined {
  return mainDatabase;
}

export function findConsumablesDatabase(): Database | undefined {
  return consumablesDatabase;
}

function setOnce(current: Database | undefined, next: Database, refusal: string): Database {
  if (current && current !== next) throw new Error(refusal);
  return next;
}

export function setDatabase(db: Database): void {
  mainDatabase = setOnce(mainDatabase, db, "La base de données principale est déjà ouverte.");
}

export function setConsumablesDatabase(db: Database): void {
  consumablesDatabase = setOnce(consumablesDatabase, db, "La base de données des consommables est déjà ouverte.");
}

const TABLE_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

// Sets the AUTOINCREMENT sequence of `table` back to its largest id, so the ids of rows deleted at
// the top are given out again. Table names are internal constants; anything else is refused.
export async function resyncSequenceIn(db: Executor, table: string): Promise<void> {
  if (!TABLE_NAME.test(table)) throw new Error(`Nom de table invalide : ${table}`);
  await db.transaction(async (tx) => {
    const [row] = await tx.select<{ max_id: number | null }>(`SELECT MAX(id) AS max_id FROM "${table}"`);
    const maxId = row?.max_id ?? 0;
    await tx.execute("DELETE FROM sqlite_sequence WHERE name = ?", [table]);
    if (maxId > 0) await tx.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", [table, maxId]);
  });
}

// The same on the main database, or on `executor` (a transaction of the caller).
export function resyncTableSequence(table: string, executor: Executor = getDatabase()): Promise<void> {
  return resyncSequenceIn(executor, table);
}
