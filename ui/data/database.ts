// The handle on one database file of the host's SQL bridge. Statements on a handle run one at a
// time in the order they were issued; a transaction holds the handle until it ends, so statements
// issued on the handle meanwhile wait their turn. Inside a transaction, write and read through the
// `tx` it hands out: a statement sent through the handle itself would wait for the transaction,
// which waits for it in turn.
import { invoke } from "../host/invoke";

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface Executor {
  execute(sql: string, params?: unknown[]): Promise<QueryResult>;
  select<T = Record<string, unknown>>(sql: string, params?: unknown[]): Promise<T[]>;
  // Runs `fn` in one transaction and answers what it answers; a failure rolls back everything `fn`
  // wrote and rejects with the original error. Nested calls through `tx` become savepoints.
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

function sendSelect<T>(path: string, sql: string, params: unknown[] = []): Promise<T[]> {
  // The caller names the shape of its rows.
  return invoke("plugin:sql|select", { db: path, query: sql, values: params }) as Promise<unknown[]> as Promise<T[]>;
}

// A first-in first-out lane of statements: each operation starts when the one before it settled.
class Lane implements Executor {
  private tail: Promise<unknown> = Promise.resolve();
  private finished = false;

  constructor(
    protected readonly dbPath: string,
    private readonly depth: number,
  ) {}

  protected enqueue<T>(op: () => Promise<T>): Promise<T> {
    if (this.finished) return Promise.reject(new Error("La transaction est déjà terminée."));
    const run = this.tail.then(op);
    this.tail = run.catch(() => undefined);
    return run;
  }

  // Settles once every operation issued so far has settled.
  settled(): Promise<unknown> {
    return this.tail;
  }

  finish(): void {
    this.finished = true;
  }

  execute(sql: string, params?: unknown[]): Promise<QueryResult> {
    return this.enqueue(() => sendExecute(this.dbPath, sql, params));
  }

  select<T = Record<string, unknown>>(sql: string, params?: unknown[]): Promise<T[]> {
    return this.enqueue(() => sendSelect<T>(this.dbPath, sql, params));
  }

  transaction<T>(fn: (tx: Executor) => Promise<T>): Promise<T> {
    return this.enqueue(() => runTransaction(this.dbPath, this.depth, fn));
  }
}

async function runTransaction<T>(path: string, depth: number, fn: (tx: Executor) => Promise<T>): Promise<T> {
  const savepoint = `velmora_sp_${depth}`;
  const outermost = depth === 0;
  await sendExecute(path, outermost ? "BEGIN IMMEDIATE" : `SAVEPOINT ${savepoint}`);
  const tx = new Lane(path, depth + 1);
  try {
    const result = await fn(tx);
    // A statement `fn` issued without awaiting it still belongs to the transaction.
    await tx.settled();
    await sendExecute(path, outermost ? "COMMIT" : `RELEASE ${savepoint}`);
    return result;
  } catch (error) {
    await tx.settled();
    try {
      if (outermost) {
        await sendExecute(path, "ROLLBACK");
      } else {
        await sendExecute(path, `ROLLBACK TO ${savepoint}`);
        await sendExecute(path, `RELEASE ${savepoint}`);
      }
    } catch (rollbackError) {
      console.error("Transaction rollback failed:", rollbackError);
    }
    throw error;
  } finally {
    tx.finish();
  }
}

// One handle per file: loading a path that is already loaded answers the same handle, so its queue
// covers every statement sent on that connection.
const handles = new Map<string, Database>();

export class Database extends Lane {
  private constructor(readonly path: string) {
    super(path, 0);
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

  // Runs `fn` with sole use of the connection: statements issued on the handle meanwhile wait until
  // `fn` has settled. No transaction is opened, so `fn` may send statements that cannot run inside
  // one (a WAL checkpoint) and act on the file outside SQL while no write can land in it.
  exclusive<T>(fn: (own: Executor) => Promise<T>): Promise<T> {
    return this.enqueue(async () => {
      const own = new Lane(this.dbPath, 0);
      try {
        const result = await fn(own);
        await own.settled();
        return result;
      } finally {
        own.finish();
      }
    });
  }

  async close(): Promise<boolean> {
    const result = this.enqueue(() => invoke("plugin:sql|close", { db: this.path }));
    handles.delete(this.path);
    await result;
    return true;
  }
}
