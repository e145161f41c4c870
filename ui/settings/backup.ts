// One backup: both database files copied into a new dated folder, then the marker.
import { backUpDatabase } from "../data/database";
import { CONSUMABLES_DATABASE_PATH, MAIN_DATABASE_PATH } from "../data/handles";
import { exists, mkdir } from "../host/fs";
import { writeBackupMarker } from "./backupMarker";
import { BACKUP_ROOT, backupFolderName, systemClock, type Clock } from "./backupPlaces";

// In the order they are copied.
const DATABASES = [MAIN_DATABASE_PATH, CONSUMABLES_DATABASE_PATH];
const fileName = (path: string) => path.slice("sqlite:".length);

export async function ensureBackupRoot(): Promise<void> {
  if (!(await exists(BACKUP_ROOT, { baseDir: "Config" }))) {
    await mkdir(BACKUP_ROOT, { baseDir: "Config", recursive: true });
  }
}

// The host copies the file through SQLite, never as plain bytes: the copy is one committed state of
// the database, write-ahead log included. Answers false when the file exists and could not be
// copied; a missing file is skipped.
async function backUpFile(path: string, folder: string): Promise<boolean> {
  const file = fileName(path);
  try {
    if (!(await exists(file, { baseDir: "AppData" }))) return true;
    await backUpDatabase(path, `${folder}/${file}`, { baseDir: "Config" });
    return true;
  } catch (error) {
    console.error(`[backup] Failed to back up ${file}:`, error);
    return false;
  }
}

async function backUpBothFiles(now: Clock): Promise<void> {
  await ensureBackupRoot();
  const folder = `${BACKUP_ROOT}/${backupFolderName(now())}`;
  if (!(await exists(folder, { baseDir: "Config" }))) await mkdir(folder, { baseDir: "Config", recursive: true });
  const failed: string[] = [];
  for (const path of DATABASES) {
    if (!(await backUpFile(path, folder))) failed.push(fileName(path));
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
