// The handle on one database file of the host's SQL bridge. Statements on a handle run one at a
// time in the order they were issued; a transaction holds the handle until it ends, so statements
// issued on the handle meanwhile wait their turn. Inside a transaction, write and read through the
// `tx` it hands out: a statement sent through the handle itself would wait for the transaction,
// which waits for it in turn.
import type { FsOptions } from "../host/fs";
import { invoke } from "../host/invoke";
import { recordsOf } from "./selectRows";

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface Executor {
  execute(sql: string, params?: unknown[]): Promise<QueryResult>;
  select<T = Record<string, unknown>>(sql: string, params?: unknown[]): Promise<T[]>;
  // Runs `fn` in one transaction and answers what it answers. A failure of `fn`, or of any statement
  // sent through `tx` (awaited or not), rolls back everything `fn` wrote and rejects with `fn`'s
  // error, else with the failed statement's. Nested calls through `tx` become savepoints; a failed
  // savepoint is rolled back alone and rejects, so a caller may catch it and go on.
  transaction<T>(fn: (tx: Executor) => Promise<T>): Promise<T>;
}

async function sendExecute(path: string, sql: string, params: unknown[] = []): Promise<QueryResult> {
  const [rowsAffected, lastInsertId] = await invoke("plugin:sql|execute", {
    db: path,
    query: sql,
    values: params,
  });
  return { rowsAffected, lastInsertId };
}

async function sendSelect<T>(path: string, sql: string, params: unknown[] = []): Promise<T[]> {
  // The caller names the shape of its rows.
  return recordsOf<T>(await invoke("plugin:sql|select", { db: path, query: sql, values: params }));
}

// Makes the new folder `folder` (relative to `options.baseDir` when given) holding a copy of each
// database file of `paths` ("sqlite:<file name>") that exists. The host makes each copy with SQLite,
// never by copying the open file, in its turn among the statements: a copy is the last committed
// state, with every commit answered before the call, and passes SQLite's integrity check. The folder
// holds every copy or does not exist; a failure rejects with the host's French text.
export async function backUpDatabases(paths: string[], folder: string, options: FsOptions = {}): Promise<void> {
  await invoke("plugin:sql|backup", { dbs: paths, path: folder, options });
}

// A first-in first-out lane of statements: each operation starts when the one before it settled.
// The lane of a transaction is atomic: its first failing statement, awaited or not, dooms the
// transaction, which then refuses every later statement with that failure and rolls back.
class Lane implements Executor {
  private tail: Promise<unknown> = Promise.resolve();
  private finished = false;
  private failure: { error: unknown } | undefined;

  constructor(
    protected readonly dbPath: string,
    private readonly depth: number,
    private readonly atomic: boolean,
  ) {}

  // `dooms` is false for a savepoint, whose failure it rolls back itself and hands to its caller.
  protected enqueue<T>(op: () => Promise<T>, dooms = true): Promise<T> {
    if (this.finished) return Promise.reject(new Error("La transaction est déjà terminée."));
    const run = this.tail.then(() => (this.failure ? Promise.reject(this.failure.error) : op()));
    this.tail = run.catch((error: unknown) => {
      if (dooms) this.doom(error);
    });
    // The transaction carries the failure to its caller, so a statement nobody awaits is no
    // unhandled rejection of its own.
    if (this.atomic) run.catch(() => undefined);
    return run;
  }

  doom(error: unknown): void {
    if (this.atomic) this.failure ??= { error };
  }

  firstFailure(): { error: unknown } | undefined {
    return this.failure;
  }

  // Waits until every operation issued so far has settled, including those issued meanwhile by the
  // ones it waits for, then refuses any further operation.
  async finish(): Promise<void> {
    let seen: Promise<unknown>;
    do {
      seen = this.tail;
      await seen;
    } while (seen !== this.tail);
    this.finished = true;
  }

  execute(sql: string, params?: unknown[]): Promise<QueryResult> {
    return this.enqueue(() => sendExecute(this.dbPath, sql, params));
  }

  select<T = Record<string, unknown>>(sql: string, params?: unknown[]): Promise<T[]> {
    return this.enqueue(() => sendSelect<T>(this.dbPath, sql, params));
  }

  transaction<T>(fn: (tx: Executor) => Promise<T>): Promise<T> {
    return this.enqueue(() => this.runTransaction(fn), false);
  }

  private async runTransaction<T>(fn: (tx: Executor) => Promise<T>): Promise<T> {
    const path = this.dbPath;
    const savepoint = `velmora_sp_${this.depth}`;
    const outermost = this.depth === 0;
    await sendExecute(path, outermost ? "BEGIN IMMEDIATE" : `SAVEPOINT ${savepoint}`);
    const tx = new Lane(path, this.depth + 1, true);
    let outcome: { value: T } | { error: unknown };
    try {
      outcome = { value: await fn(tx) };
    } catch (error) {
      outcome = { error };
    }
    // A statement `fn` issued without awaiting it still belongs to the transaction.
    await tx.finish();
    const failed = tx.firstFailure();
    if ("value" in outcome && !failed) {
      await sendExecute(path, outermost ? "COMMIT" : `RELEASE ${savepoint}`);
      return outcome.value;
    }
    try {
      if (outermost) {
        await sendExecute(path, "ROLLBACK");
      } else {
        await sendExecute(path, `ROLLBACK TO ${savepoint}`);
        await sendExecute(path, `RELEASE ${savepoint}`);
      }
    } catch (rollbackError) {
      console.error("Transaction rollback failed:", rollbackError);
      // The savepoint's writes may still be there: the enclosing transaction must not commit them.
      this.doom(rollbackError);
    }
    // The caller's own error first: it may be the French sentence a service made of the failure.
    throw "error" in outcome ? outcome.error : failed?.error;
  }
}

// One handle per file: loading a path that is already loaded answers the same handle, so its queue
// covers every statement sent on that connection.
const handles = new Map<string, Database>();

export class Database extends Lane {
  private constructor(readonly path: string) {
    super(path, 0, false);
  }

  static async load(path: string): Promise<Database> {
    const answered = await invoke("plugin:sql|load", { db: path });
    let handle = handles.get(answered);
    if (!handle) {
      handle = new Database(answered);
      handles.set(answered, handle);
    }
    return handle;
  }

  async close(): Promise<boolean> {
    const result = this.enqueue(() => invoke("plugin:sql|close", { db: this.path }));
    handles.delete(this.path);
    await result;
    return true;
  }
}
