// One backup: both database files copied into a new dated folder, then the marker.
import { backUpDatabases } from "../data/database";
import { CONSUMABLES_DATABASE_PATH, MAIN_DATABASE_PATH } from "../data/handles";
import { exists, mkdir } from "../host/fs";
import { writeBackupMarker } from "./backupMarker";
import { BACKUP_ROOT, backupFolderName, systemClock, type Clock } from "./backupPlaces";

// In the order they are copied.
const DATABASES = [MAIN_DATABASE_PATH, CONSUMABLES_DATABASE_PATH];

export async function ensureBackupRoot(): Promise<void> {
  if (!(await exists(BACKUP_ROOT, { baseDir: "Config" }))) {
    await mkdir(BACKUP_ROOT, { baseDir: "Config", recursive: true });
  }
}

// The host copies each file through SQLite, never as plain bytes: a copy is one committed state of
// the database, write-ahead log included, checked whole. The dated folder appears only with every
// copy in it (a missing file is skipped), so a failed or interrupted backup leaves no folder that
// looks like a backup.
async function backUpBothFiles(now: Clock): Promise<void> {
  await ensureBackupRoot();
  await backUpDatabases(DATABASES, `${BACKUP_ROOT}/${backupFolderName(now())}`, { baseDir: "Config" });
  // The marker would put the next attempt seven days off: it is written only for a whole backup.
  await writeBackupMarker(now());
}

let running: Promise<void> | undefined;

// Fails when the root cannot be made, an existing file cannot be copied whole or the marker cannot
// be written. A call while a backup runs answers that backup instead of starting a second one.
export function performBackup(now: Clock = systemClock): Promise<void> {
  running ??= backUpBothFiles(now).finally(() => {
    running = undefined;
  });
  return running;
}
