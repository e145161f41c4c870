// A database file damaged as a failing disk would, with the program stopped: 64 bytes overwritten at
// the start of a page in the middle of one table (its page header and first cells). SQLite's checks
// find it; reads that never reach that page do not.
import { closeSync, openSync, readFileSync, writeSync } from "node:fs";
import { createHash } from "node:crypto";
import { readOutside } from "../../../tests/support/sqliteOutside";

export function damageTablePage(file: string, table: string): void {
  const [pages, [[pageSize]]] = readOutside(
    file,
    `SELECT pageno FROM dbstat WHERE name = '${table}' AND pagetype = 'leaf' ORDER BY pageno`,
    "PRAGMA page_size",
  ) as [[number][], [[number]]];
  if (pages.length < 3) throw new Error(`${table} has too few pages to damage one in the middle`);
  const [page] = pages[Math.floor(pages.length / 2)];
  const fd = openSync(file, "r+");
  try {
    writeSync(fd, Buffer.alloc(64, 0xa5), 0, 64, (page - 1) * pageSize);
  } finally {
    closeSync(fd);
  }
}

// The file's bytes, to tell whether anything was written into it.
export function fileDigest(file: string): string {
  return createHash("sha256").update(readFileSync(file)).digest("hex");
}
