// One backup: both database files copied into a new dated folder, then the marker.
import { backUpDatabases } from "../data/database";
import { CONSUMABLES_DATABASE_PATH, MAIN_DATABASE_PATH } from "../data/handles";
import { failureText } from "../host/failureText";
import { exists, mkdir, type BaseDirectory } from "../host/fs";
import { resolveDirectory } from "../host/path";
import { MARKER_NAME, writeBackupMarker } from "./backupMarker";
import { BACKUP_ROOT, backupFolderName, systemClock, type Clock } from "./backupPlaces";

// In the order they are copied.
const DATABASES = [MAIN_DATABASE_PATH, CONSUMABLES_DATABASE_PATH];

// The host refuses a path it will not follow (a backup root that is a link to another user's folder,
// or to one that is gone) with a French sentence of its own that says what to mend.
const HOST_PATH_REFUSAL = "Chemin refusé : ";

// Where `path` lies, as the user would look for it; the path as given when the host cannot tell.
async function placeOf(directory: BaseDirectory, path: string): Promise<string> {
  return resolveDirectory(directory, path).catch(() => path);
}

// Runs one step of the backup on the user's files. Its failure is said in French: the host's own
// refusal of a path, else `told`, since the host's other texts of a file or folder end with the
// system's words in English; the host's whole text stays as the cause, for the console.
async function fileStep(step: () => Promise<void>, told: () => Promise<string>): Promise<void> {
  try {
    await step();
  } catch (error) {
    const text = failureText(error);
    throw new Error(text.startsWith(HOST_PATH_REFUSAL) ? text : await told(), { cause: error });
  }
}

export async function ensureBackupRoot(): Promise<void> {
  await fileStep(
    async () => {
      if (!(await exists(BACKUP_ROOT, { baseDir: "Config" }))) {
        await mkdir(BACKUP_ROOT, { baseDir: "Config", recursive: true });
      }
    },
    async () => `Le dossier des sauvegardes « ${await placeOf("Config", BACKUP_ROOT)} » n'a pas pu être créé.`,
  );
}

// The host copies each file through SQLite, never as plain bytes: a copy is one committed state of
// the database, write-ahead log included, checked whole. The dated folder appears only with every
// copy in it (a missing file is skipped), so a failed or interrupted backup leaves no folder that
// looks like a backup. Its failures are the host's French sentences.
async function backUpBothFiles(now: Clock): Promise<void> {
  await ensureBackupRoot();
  await backUpDatabases(DATABASES, `${BACKUP_ROOT}/${backupFolderName(now())}`, { baseDir: "Config" });
  // The marker would put the next attempt seven days off: it is written only for a whole backup.
  await fileStep(
    () => writeBackupMarker(now()),
    async () => `La date de cette sauvegarde n'a pas pu être notée dans « ${await placeOf("AppData", MARKER_NAME)} ».`,
  );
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
