// A failure of the host's meaning that another program (or another operation) holds a database
// file longer than the host waits for it: the engine's code, in the text the host sends after its
// sentence, is SQLITE_BUSY or SQLITE_LOCKED, or one of their extended codes. Such a failure ends
// by itself once the file is let go.
import { failureText } from "../host/failureText";

const SQLITE_BUSY = 5;
const SQLITE_LOCKED = 6;

export function isBusyFailure(error: unknown): boolean {
  const code = /SQLite error (\d+):/.exec(failureText(error, ""))?.[1];
  if (code === undefined) return false;
  const primary = Number(code) & 0xff;
  return primary === SQLITE_BUSY || primary === SQLITE_LOCKED;
}
