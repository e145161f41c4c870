// Another program that holds a database file: it opens the file with SQLite in a process of its own,
// runs the statements given (a transaction it keeps open, for one) and keeps the file so until
// released.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export interface HeldDatabase {
  release(): Promise<void>;
}

export async function holdDatabase(file: string, statements: string[]): Promise<HeldDatabase> {
  const holder = spawn("/usr/bin/python3", [
    "-c",
    "import sqlite3, sys\n" +
      "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n" +
      "for sql in sys.argv[2:]: c.execute(sql)\n" +
      "print('held', flush=True)\n" +
      "sys.stdin.read()\n",
    file,
    ...statements,
  ]);
  const exited = new Promise<void>((resolve) => holder.once("exit", () => resolve()));
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: holder.stdout }).once("line", () => resolve());
    void exited.then(() => reject(new Error("The holding program ended before it held the file")));
  });
  return {
    async release() {
      holder.stdin.end();
      await exited;
    },
  };
}
