// The marker of the last backup, ".last_backup.json" in the data folder: the time the last backup
// ended, which alone decides when the next one is due.
import { readTextFile, writeTextFile } from "../host/fs";
import { BACKUP_INTERVAL_MS, BACKUP_ROOT } from "./backupPlaces";

export const MARKER_NAME = ".last_backup.json";

// The marker of the data folder, else one left inside the backup root.
async function readMarkerText(): Promise<string | undefined> {
  try {
    return await readTextFile(MARKER_NAME, { baseDir: "AppData" });
  } catch {
    try {
      return await readTextFile(`${BACKUP_ROOT}/${MARKER_NAME}`, { baseDir: "Config" });
    } catch {
      return undefined;
    }
  }
}

function markerTime(text: string): number {
  try {
    const marker = JSON.parse(text) as unknown;
    if (typeof marker !== "object" || marker === null) return 0;
    const at = (marker as { lastBackupAt?: unknown }).lastBackupAt;
    const time = typeof at === "string" ? Date.parse(at) : NaN;
    return Number.isFinite(time) ? time : 0;
  } catch {
    return 0;
  }
}

// Milliseconds since 1970 (UTC), 0 when no readable marker. A time further ahead of `now` than one
// backup interval comes from a clock that was wrong and would hold back every backup for as long:
// it counts as no marker.
export async function readLastBackupTime(now: number = Date.now()): Promise<number> {
  const text = await readMarkerText();
  const time = text === undefined ? 0 : markerTime(text);
  return time - now > BACKUP_INTERVAL_MS ? 0 : time;
}

export async function writeBackupMarker(at: Date = new Date()): Promise<void> {
  await writeTextFile(MARKER_NAME, JSON.stringify({ lastBackupAt: at.toISOString() }), { baseDir: "AppData" });
}
