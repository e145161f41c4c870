// The automatic backup: a check at start and every 30 seconds; a check backs up when the last
// backup is seven days old or more. The first failure since the last whole backup is shown to the
// user; the outcome of every check goes to the console.
import { performBackup } from "./backup";
import { readLastBackupTime } from "./backupMarker";
import { BACKUP_INTERVAL_MS, systemClock, type Clock } from "./backupPlaces";
import { failureText } from "../host/failureText";

export const CHECK_PERIOD_MS = 30_000;
// After a failed backup, the checks wait this long before trying again.
export const RETRY_DELAY_MS = 10 * 60 * 1000;

let checking = false;
let retryNotBefore = 0;
let failureTold = false;

async function backupFailureMessage(error: unknown): Promise<string> {
  const { describeLastBackup, findLastWholeBackup } = await import("./lastBackup");
  return [
    `La sauvegarde automatique des données n'a pas pu se faire. ${failureText(error)}`,
    describeLastBackup(await findLastWholeBackup()),
    `L'application réessaiera dans ${RETRY_DELAY_MS / 60_000} minutes ; ce message ne reviendra pas avant qu'une sauvegarde ait réussi.`,
  ].join("\n\n");
}

// Shown once until a backup succeeds again; the checks go on meanwhile. What it needs is loaded on
// the first failure, not with the first paint.
function tellFailure(error: unknown): void {
  if (failureTold) return;
  failureTold = true;
  void (async () => {
    const { message } = await import("../host/dialog");
    await message(await backupFailureMessage(error), { title: "Sauvegarde automatique", kind: "error" });
  })().catch((shown: unknown) => console.error("[backup] The failure could not be shown:", shown));
}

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
      tellFailure(error);
      throw error;
    }
    retryNotBefore = 0;
    failureTold = false;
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
