// One transaction on each database file, the main file always taken first. Every operation that
// holds both files takes them in this order, so two of them can never wait for each other; while
// both are held, no other write of this page reaches either file, so a read of one file (a code's
// uniqueness, the next article id) still holds when the other file is written.
import type { Executor } from "../../data/database";

export function inBothFiles<T>(
  db: Executor,
  cdb: Executor,
  work: (tx: Executor, ctx: Executor) => Promise<T>,
): Promise<T> {
  return db.transaction((tx) => cdb.transaction((ctx) => work(tx, ctx)));
}
