// The verdict on the two database files at start. The host reads each file through once as soon as
// it starts, beside the page's own start ("plugin:sql|check"); the start asks for both verdicts
// before it writes anything, and a damaged file is put to the user, who decides whether the program
// goes on with it. Nothing is written into a damaged file before that decision: a start with nothing
// to write does not ask, and the application root asks before anything else may write.
import { invoke } from "../host/invoke";
import type { Executor } from "./database";
import { CONSUMABLES_DATABASE_PATH, databaseFileName, MAIN_DATABASE_PATH } from "./handles";

export interface DamagedFile {
  path: string; // "sqlite:<file name>"
  fileName: string;
  detail: string; // what SQLite's check found, for support
}

// Resolves when the user chose to go on with the damaged files; rejects with the error to show when
// he did not.
export type DamageDecision = (damaged: DamagedFile[]) => Promise<void>;

// The stop when no one was asked (a start without a decision of the user's).
export class DamagedFilesError extends Error {
  constructor(
    readonly damaged: DamagedFile[],
    message = damaged
      .map((file) => `Le fichier de données « ${file.fileName} » est endommagé : l'application ne l'ouvre pas. (${file.detail})`)
      .join("\n"),
  ) {
    super(message);
    this.name = "DamagedFilesError";
  }
}

const refuse: DamageDecision = async (damaged) => {
  throw new DamagedFilesError(damaged);
};

const FILES = [MAIN_DATABASE_PATH, CONSUMABLES_DATABASE_PATH];

async function damagedFiles(): Promise<DamagedFile[]> {
  const verdicts = await Promise.all(FILES.map((db) => invoke("plugin:sql|check", { db })));
  return FILES.flatMap((path, i) =>
    verdicts[i].damaged ? [{ path, fileName: databaseFileName(path), detail: verdicts[i].detail }] : [],
  );
}

let judged: Promise<void> | undefined;

// Once per page: asks the host for both verdicts and, when a file is damaged, puts it to `decide`
// (by default a stop). Later calls answer the same outcome, whatever decision they name.
export function judgeDataFiles(decide: DamageDecision = refuse): Promise<void> {
  judged ??= (async () => {
    const damaged = await damagedFiles();
    if (damaged.length === 0) return;
    console.warn("[data] damaged database files:", damaged.map((file) => `${file.fileName}: ${file.detail}`).join("; "));
    await decide(damaged);
    console.warn("[data] going on with the damaged files at the user's decision");
  })();
  return judged;
}

// The start's view of a handle: its reads go at once, its first write waits for `ready` (the
// verdict on the files) and fails with it.
export function writesAfter(db: Executor, ready: () => Promise<void>): Executor {
  return {
    select: (sql, params) => db.select(sql, params),
    execute: async (sql, params) => {
      await ready();
      return db.execute(sql, params);
    },
    transaction: async (fn) => {
      await ready();
      return db.transaction(fn);
    },
  };
}
