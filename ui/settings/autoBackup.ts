// The automatic backup: a check at start and every 30 seconds; a check backs up when the last
// backup is seven days old or more. Nothing reaches the user: the outcome goes to the console.
import { performBackup } from "./backup";
import { readLastBackupTime } from "./backupMarker";
import { BACKUP_INTERVAL_MS, systemClock, type Clock } from "./backupPlaces";

export const CHECK_PERIOD_MS = 30_000;
// After a failed backup, the checks wait this long before trying again, so that a lasting fault
// does not leave a new dated folder every 30 seconds.
export const RETRY_DELAY_MS = 10 * 60 * 1000;

let checking = false;
let retryNotBefore = 0;

// Never fails. A check that comes while the previous one still runs is skipped.
export async function runBackupCheck(now: Clock = systemClock): Promise<void> {
  if (checking) return;
  checking = true;
  try {
    const at = now().getTime();
    if (at < retryNotBefore) return;
    if (at - (await readLastBackupTime(at)) < BACKUP_INTERVAL_MS) return;
    try {
      await performBackup(now);
    } catch (error) {
      retryNotBefore = now().getTime() + RETRY_DELAY_MS;
      throw error;
    }
    retryNotBefore = 0;
    console.log("[backup] Automatic backup completed.");
  } catch (error) {
    console.error("[backup] Backup check failed:", error);
  } finally {
    checking = false;
  }
}

export interface BackupSchedule {
  now?: Clock;
  repeat?: (check: () => void, periodMs: number) => void;
}

let started = false;

// Returns at once; the first call of a run checks now and then every 30 seconds for the life of
// the page, later calls do nothing. The schedule is replaced only by tests.
export function startAutoBackup(schedule: BackupSchedule = {}): void {
  if (started) return;
  started = true;
  const now = schedule.now ?? systemClock;
  const repeat = schedule.repeat ?? ((check, periodMs) => void setInterval(check, periodMs));
  const check = () => void runBackupCheck(now);
  check();
  repeat(check, CHECK_PERIOD_MS);
}
