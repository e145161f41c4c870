// The direct-SQLite side of the bridge benchmarks: bench/sql_direct.cpp runs the same two
// statements on the same file through the C library, and answers their medians (ms).
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";

const root = resolve(__dirname, "../..");

export function directSqlite(file: string, oneRowRuns: number, fullRuns: number): { oneRow: number; fullTable: number } {
  execFileSync("cmake", ["--build", join(root, "build"), "--target", "sql_direct"], { stdio: "ignore" });
  const answer = execFileSync(join(root, "build", "sql_direct"), [file, String(oneRowRuns), String(fullRuns)]);
  return JSON.parse(answer.toString()) as { oneRow: number; fullTable: number };
}
