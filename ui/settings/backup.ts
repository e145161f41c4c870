// One backup: both database files copied into a new dated folder, then the marker.
import type { Database, Executor } from "../data/database";
import { getConsumablesDatabase, getDatabase } from "../data/handles";
import { copyFile, exists, mkdir } from "../host/fs";
import { writeBackupMarker } from "./backupMarker";
import { BACKUP_ROOT, backupFolderName, systemClock, type Clock } from "./backupPlaces";

const DATABASES: readonly { file: string; handle: () => Database }[] = [
  { file: "gestion_commercial.db", handle: getDatabase },
  { file: "gestion_commercial_consommables.db", handle: getConsumablesDatabase },
];

export async function ensureBackupRoot(): Promise<void> {
  if (!(await exists(BACKUP_ROOT, { baseDir: "Config" }))) {
    await mkdir(BACKUP_ROOT, { baseDir: "Config", recursive: true });
  }
}

const checkpointFailed = (file: string, error: unknown) =>
  console.warn(`[backup] WAL checkpoint failed for ${file}, backing up best-effort:`, error);

// Empties the write-ahead log into the main file, so that the main file alone holds the database.
// Answers false when it could not.
async function checkpoint(own: Executor, file: string): Promise<boolean> {
  try {
    const [result] = await own.select<{ busy: number }>("PRAGMA wal_checkpoint(TRUNCATE);");
    if (result?.busy) throw new Error("the checkpoint could not complete: the database is busy");
    return true;
  } catch (error) {
    checkpointFailed(file, error);
    return false;
  }
}

// Answers false when the file exists and could not be copied; a missing file is skipped.
async function copyIfPresent(file: string, folder: string): Promise<boolean> {
  try {
    if (!(await exists(file, { baseDir: "AppData" }))) return true;
    await copyFile(file, `${folder}/${file}`, { fromPathBaseDir: "AppData", toPathBaseDir: "Config" });
    return true;
  } catch (error) {
    console.error(`[backup] Failed to back up ${file}:`, error);
    return false;
  }
}

// Without a checkpoint, part of the database may still lie in its write-ahead log: the log is
// copied with the main file, and the file counts as backed up only when both copies were made.
async function copyWithJournal(file: string, folder: string): Promise<boolean> {
  return (await copyIfPresent(file, folder)) && (await copyIfPresent(`${file}-wal`, folder));
}

// The handle is held from the checkpoint to the end of the copy, so no write of the page lands in
// the file in between and the copy is one state the database was in.
async function backUpFile(file: string, handle: () => Database, folder: string): Promise<boolean> {
  let db: Database;
  try {
    db = handle();
  } catch (error) {
    checkpointFailed(file, error);
    return copyWithJournal(file, folder);
  }
  return db.exclusive(async (own) =>
    (await checkpoint(own, file)) ? copyIfPresent(file, folder) : copyWithJournal(file, folder),
  );
}

async function backUpBothFiles(now: Clock): Promise<void> {
  await ensureBackupRoot();
  const folder = `${BACKUP_ROOT}/${backupFolderName(now())}`;
  if (!(await exists(folder, { baseDir: "Config" }))) await mkdir(folder, { baseDir: "Config", recursive: true });
  const failed: string[] = [];
  for (const { file, handle } of DATABASES) {
    if (!(await backUpFile(file, handle, folder))) failed.push(file);
  }
  // The marker would put the next attempt seven days off: it is written only for a whole backup.
  if (failed.length > 0) throw new Error(`Backup incomplete, not copied: ${failed.join(", ")}`);
  await writeBackupMarker(now());
}

let running: Promise<void> | undefined;

// Fails when a folder cannot be made, an existing file cannot be copied or the marker cannot be
// written. A call while a backup runs answers that backup instead of starting a second one.
export function performBackup(now: Clock = systemClock): Promise<void> {
  running ??= backUpBothFiles(now).finally(() => {
    running = undefined;
  });
  return running;
}
