// Where the backups go and how often: the root beside the data folder, one dated folder per backup.
export const BACKUP_ROOT = "data.velmora.sauvegarde";
export const BACKUP_INTERVAL_MS = 7 * 24 * 60 * 60 * 1000;

export type Clock = () => Date;
export const systemClock: Clock = () => new Date();

const pad = (value: number) => String(value).padStart(2, "0");

// "sauvegarde-YYYY-MM-DD_HH-MM-SS" in local time.
export function backupFolderName(at: Date = new Date()): string {
  const day = [at.getFullYear(), pad(at.getMonth() + 1), pad(at.getDate())].join("-");
  const time = [pad(at.getHours()), pad(at.getMinutes()), pad(at.getSeconds())].join("-");
  return `sauvegarde-${day}_${time}`;
}
