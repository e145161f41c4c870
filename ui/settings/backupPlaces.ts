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

const FOLDER_NAME = /^sauvegarde-(\d{4})-(\d{2})-(\d{2})_(\d{2})-(\d{2})-(\d{2})$/;

// The local time a backup folder's name gives; null for any other name.
export function backupFolderTime(name: string): Date | null {
  const parts = FOLDER_NAME.exec(name);
  if (!parts) return null;
  const [year, month, day, hour, minute, second] = parts.slice(1).map(Number);
  return new Date(year, month - 1, day, hour, minute, second);
}
