// The start's opening of the data layer. A data file that another program holds longer than the
// host waits for it does not end the start: `onBusy` is told the host's text, and the whole start
// runs again every few seconds until the file is let go (then `onBusy(null)`). Any other failure
// passes on and is final.
import { isBusyFailure } from "../data/busyFile";
import { initDatabase, initDatabaseAgain, type StartOptions } from "../data/init";
import { failureText } from "../host/failureText";

// Between two tries; each try also waits the host's own time-out on the held file.
export const BUSY_RETRY_MS = 2000;

export async function openDataLayer(options: StartOptions, onBusy: (text: string | null) => void): Promise<void> {
  for (let held = false; ; held = true) {
    try {
      await (held ? initDatabaseAgain(options) : initDatabase(options));
      if (held) onBusy(null);
      return;
    } catch (error) {
      if (!isBusyFailure(error)) throw error;
      console.warn("[start] a data file is held by another program; trying again:", failureText(error));
      onBusy(failureText(error));
      await new Promise((resolve) => setTimeout(resolve, BUSY_RETRY_MS));
    }
  }
}
