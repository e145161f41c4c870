// The last whole backup, as the messages about the data name it: the latest dated folder of the
// backup root that holds the main database file (a backup folder holds every copy or does not
// exist; folders of older versions may hold only the other file).
import { formatDate } from "../data/dates";
import { databaseFileName, MAIN_DATABASE_PATH } from "../data/handles";
import { exists, readDir } from "../host/fs";
import { resolveDirectory } from "../host/path";
import { BACKUP_ROOT, backupFolderTime } from "./backupPlaces";

export interface WholeBackup {
  folder: string; // absolute
  at: Date; // when it was made, local time
}

const MAIN_FILE = databaseFileName(MAIN_DATABASE_PATH);
const pad = (value: number) => String(value).padStart(2, "0");

// Null when there is none, or when the backup root cannot be read.
export async function findLastWholeBackup(): Promise<WholeBackup | null> {
  try {
    if (!(await exists(BACKUP_ROOT, { baseDir: "Config" }))) return null;
    const folders = (await readDir(BACKUP_ROOT, { baseDir: "Config" }))
      .filter((entry) => entry.isDirectory && backupFolderTime(entry.name) !== null)
      .map((entry) => entry.name)
      .sort()
      .reverse();
    for (const name of folders) {
      const files = await readDir(`${BACKUP_ROOT}/${name}`, { baseDir: "Config" });
      if (files.some((file) => file.isFile && file.name === MAIN_FILE)) {
        return { folder: await resolveDirectory("Config", `${BACKUP_ROOT}/${name}`), at: backupFolderTime(name)! };
      }
    }
  } catch (error) {
    console.error("[backup] The backup folders could not be read:", error);
  }
  return null;
}

// "Dernière sauvegarde complète : le 01/03/2025 à 09:05:03, dans le dossier « … »." or the sentence
// saying there is none.
export function describeLastBackup(backup: WholeBackup | null): string {
  if (!backup) return "Aucune sauvegarde complète des données n'a encore été faite.";
  const time = [backup.at.getHours(), backup.at.getMinutes(), backup.at.getSeconds()].map(pad).join(":");
  return `Dernière sauvegarde complète : le ${formatDate(backup.at)} à ${time}, dans le dossier « ${backup.folder} ».`;
}
