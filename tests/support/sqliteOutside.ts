// A database file read by SQLite in a process of its own: an outside reader, or a fresh open once
// the host is gone.
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";

const SCRIPT = resolve(__dirname, "sqlite_outside.py");

// The rows of each statement, in order; every row is the list of its values.
export function readOutside(file: string, ...statements: string[]): unknown[][][] {
  return JSON.parse(execFileSync("/usr/bin/python3", [SCRIPT, file, ...statements], { encoding: "utf8" })) as unknown[][][];
}
