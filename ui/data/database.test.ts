import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { invoke, setTransport } from "../host/invoke";
import { Database, type Executor } from "./database";
import {
  CONSUMABLES_DATABASE_PATH,
  MAIN_DATABASE_PATH,
  getConsumablesDatabase,
  getDatabase,
  resyncSequenceIn,
  resyncTableSequence,
  setDatabase,
} from "./handles";

describe("database handles and transactions against the real host", () => {
  let host: TestHost;
  let db: Database;
  beforeAll(async () => {
    host = await startHost();
    db = await Database.load(MAIN_DATABASE_PATH);
    await db.execute("CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE)");
  });
  afterAll(async () => {
    await host.stop();
  });

  const names = async (executor: Executor = db) =>
    (await executor.select<{ name: string }>("SELECT name FROM items ORDER BY id")).map((r) => r.name);

  it("refuses the handles before they are set, then answers the main one", async () => {
    expect(() => getDatabase()).toThrow(new Error("Database not initialized. Call initDatabase() first."));
    expect(() => getConsumablesDatabase()).toThrow(
      new Error("Consumables database not initialized. Call initDatabase() first."),
    );
    setDatabase(db);
    expect(getDatabase()).toBe(db);
    expect(await Database.load(MAIN_DATABASE_PATH)).toBe(db);
  });

  it("answers the execute record and the rows of a select", async () => {
    await db.execute("DELETE FROM items");
    const inserted = await db.execute("INSERT INTO items (name) VALUES (?)", ["a"]);
    expect(inserted).toEqual({ rowsAffected: 1, lastInsertId: expect.any(Number) });
    expect(inserted.lastInsertId).toBeGreaterThan(0);
    const ignored = await db.execute("INSERT OR IGNORE INTO items (name) VALUES (?)", ["a"]);
    expect(ignored).toEqual({ rowsAffected: 0, lastInsertId: 0 });
    await expect(db.select("SELECT nope FROM items")).rejects.toMatch(/no such column: nope/);
  });

  // The host sends the column names once and each row as a list; the handle hands out records.
  it("answers each row as a record keyed by column name, every value typed as stored", async () => {
    const [row] = await db.select(
      `SELECT 7 AS n, 2.5 AS "x.y", 'é — ’' AS "a b", NULL AS "", x'00ff10' AS blob, 9007199254740993 AS big,
         1 AS twice, 'last' AS twice, 3 AS "0", '{"$bytes":"AA=="}' AS json, 'p' AS "__proto__"`,
    );
    expect(Object.keys(row)).toEqual(["0", "n", "x.y", "a b", "", "blob", "big", "twice", "json", "__proto__"]);
    // A name such as "__proto__" is a column like any other, not the record's prototype.
    const expected = Object.fromEntries([
      ["0", 3], ["n", 7], ["x.y", 2.5], ["a b", "é — ’"], ["", null], ["blob", new Uint8Array([0, 255, 16])],
      ["big", 9007199254740992], ["twice", "last"], ["json", '{"$bytes":"AA=="}'], ["__proto__", "p"],
    ]);
    expect(row).toEqual(expected);
    expect(row.blob).toBeInstanceOf(Uint8Array);
    expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
    expect({ ...row }).toEqual(expected);

    const rows = await db.select<{ id: number; v: string | null }>(
      "SELECT column1 AS id, column2 AS v FROM (VALUES (1, 'a'), (2, NULL), (3, 'c'))",
    );
    expect(rows).toEqual([{ id: 1, v: "a" }, { id: 2, v: null }, { id: 3, v: "c" }]);
    expect(await db.select("SELECT name FROM items WHERE 0")).toEqual([]);
    expect(await db.select("PRAGMA foreign_keys = ON")).toEqual([]);
  });

  it("receives the column names once and the rows as lists of values", async () => {
    expect(await invoke("plugin:sql|select", { db: db.path, query: "SELECT 1 AS a, 'x' AS a, NULL AS b", values: [] })).toEqual({
      columns: ["a", "a", "b"],
      rows: [[1, "x", null]],
    });
    expect(await invoke("plugin:sql|select", { db: db.path, query: "SELECT 1 AS a WHERE 0", values: [] })).toEqual({ columns: ["a"], rows: [] });
  });

  it("rolls back everything when the transaction throws, and rethrows the original error", async () => {
    await db.execute("DELETE FROM items");
    const failure = new Error("échec voulu");
    await expect(
      db.transaction(async (tx) => {
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["x"]);
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["y"]);
        throw failure;
      }),
    ).rejects.toBe(failure);
    expect(await names()).toEqual([]);
    // A statement the engine refuses rolls back the same way and surfaces the engine's text.
    await expect(
      db.transaction(async (tx) => {
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["x"]);
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["x"]);
      }),
    ).rejects.toMatch(/UNIQUE constraint failed: items.name/);
    expect(await names()).toEqual([]);
  });

  it("rolls back a failed savepoint alone and commits the rest", async () => {
    await db.execute("DELETE FROM items");
    const answer = await db.transaction(async (tx) => {
      await tx.execute("INSERT INTO items (name) VALUES (?)", ["outer"]);
      await expect(
        tx.transaction(async (inner) => {
          await inner.execute("INSERT INTO items (name) VALUES (?)", ["inner"]);
          throw new Error("savepoint refusé");
        }),
      ).rejects.toThrow("savepoint refusé");
      await tx.transaction((inner) => inner.execute("INSERT INTO items (name) VALUES (?)", ["kept"]));
      expect(await names(tx)).toEqual(["outer", "kept"]);
      return 42;
    });
    expect(answer).toBe(42);
    expect(await names()).toEqual(["outer", "kept"]);
  });

  // A statement of a transaction that fails dooms it, whether or not anyone awaits it.
  const doomed: { name: string; work: (tx: Executor) => Promise<unknown> }[] = [
    {
      name: "a failing statement nobody awaits",
      work: async (tx) => {
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["a"]);
        void tx.execute("INSERT INTO items (name) VALUES (?)", ["a"]);
      },
    },
    {
      name: "statements after the un-awaited failure",
      work: async (tx) => {
        void tx.execute("INSERT INTO items (name) VALUES (NULL)");
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["b"]).catch(() => undefined);
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["c"]).catch(() => undefined);
      },
    },
    {
      name: "a failure the work awaited and caught",
      work: async (tx) => {
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["a"]);
        await tx.execute("INSERT INTO items (name) VALUES (NULL)").catch(() => undefined);
      },
    },
    {
      name: "a failure issued after the work returned, its rejection swallowed",
      work: async (tx) => {
        void tx
          .execute("INSERT INTO items (name) VALUES (?)", ["a"])
          .then(() => tx.execute("INSERT INTO items (name) VALUES (NULL)"))
          .catch(() => undefined);
      },
    },
    {
      name: "an un-awaited failure inside a savepoint that the work does not catch",
      work: async (tx) => {
        await tx.execute("INSERT INTO items (name) VALUES (?)", ["outer"]);
        await tx.transaction(async (inner) => {
          void inner.execute("INSERT INTO items (name) VALUES (NULL)");
        });
      },
    },
  ];

  it.each(doomed)("rolls back on $name and rejects with the statement's failure", async ({ work }) => {
    await db.execute("DELETE FROM items");
    await expect(db.transaction(work)).rejects.toMatch(/(UNIQUE|NOT NULL) constraint failed: items.name/);
    expect(await names()).toEqual([]);
  });

  it("rolls back a savepoint whose un-awaited statement failed, and commits what surrounds it", async () => {
    await db.execute("DELETE FROM items");
    await db.transaction(async (tx) => {
      await tx.execute("INSERT INTO items (name) VALUES (?)", ["outer"]);
      await expect(
        tx.transaction(async (inner) => {
          await inner.execute("INSERT INTO items (name) VALUES (?)", ["inner"]);
          void inner.execute("INSERT INTO items (name) VALUES (?)", ["inner"]);
          return "sans erreur";
        }),
      ).rejects.toMatch(/UNIQUE constraint failed/);
      // Chained after the work returned: still part of the transaction, so it is committed.
      void tx.execute("INSERT INTO items (name) VALUES (?)", ["kept"]).then(() => tx.execute("INSERT INTO items (name) VALUES ('last')"));
    });
    expect(await names()).toEqual(["outer", "kept", "last"]);
    // The lane of a finished transaction refuses any late statement.
    let late: Executor | undefined;
    await db.transaction(async (tx) => {
      late = tx;
    });
    await expect(late!.execute("INSERT INTO items (name) VALUES ('late')")).rejects.toThrow("La transaction est déjà terminée.");
  });

  it("makes statements issued elsewhere wait until the transaction ends, then runs them", async () => {
    await db.execute("DELETE FROM items");
    // The statements the host receives, in the order sent.
    const sent: string[] = [];
    setTransport({
      send(cmd, args) {
        if (cmd.startsWith("plugin:sql|")) sent.push([args.query, ...((args.values as unknown[] | undefined) ?? [])].join(" "));
        return host.transport.send(cmd, args);
      },
    });
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    let opened!: (tx: Executor) => void;
    const open = new Promise<Executor>((r) => (opened = r));
    const order: string[] = [];
    const transaction = db.transaction(async (tx) => {
      await tx.execute("INSERT INTO items (name) VALUES (?)", ["in-tx"]);
      opened(tx);
      await gate;
      order.push("tx-end");
      throw new Error("annulée");
    });
    const tx = await open;
    // Issued while the transaction is open: must not see nor join its writes.
    const outside = db.execute("INSERT INTO items (name) VALUES (?)", ["outside"]).then((r) => {
      order.push("outside");
      return r;
    });
    const read = names().then((rows) => {
      order.push("read");
      return rows;
    });
    // A statement of the transaction, issued after them, goes to the host and back while neither
    // has been sent.
    expect(await names(tx)).toEqual(["in-tx"]);
    expect(sent).toEqual(["BEGIN IMMEDIATE", "INSERT INTO items (name) VALUES (?) in-tx", "SELECT name FROM items ORDER BY id"]);
    expect(order).toEqual([]);
    release();
    await expect(transaction).rejects.toThrow("annulée");
    expect((await outside).rowsAffected).toBe(1);
    expect(await read).toEqual(["outside"]);
    expect(order).toEqual(["tx-end", "outside", "read"]);
    setTransport(host.transport);
  });

  it("gives a deleted top id back after a resync, on the main handle and on another handle", async () => {
    await db.execute("DELETE FROM items");
    await db.execute("INSERT INTO items (name) VALUES ('p'), ('q'), ('r')");
    const [top] = await db.select<{ id: number }>("SELECT MAX(id) AS id FROM items");
    await db.execute("DELETE FROM items WHERE id = ?", [top.id]);
    await resyncTableSequence("items");
    expect((await db.execute("INSERT INTO items (name) VALUES ('s')")).lastInsertId).toBe(top.id);

    const consumables = await Database.load(CONSUMABLES_DATABASE_PATH);
    await consumables.execute("CREATE TABLE c (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    await consumables.execute("INSERT INTO c (v) VALUES ('1'), ('2')");
    await consumables.execute("DELETE FROM c");
    await resyncSequenceIn(consumables, "c");
    expect(await consumables.select("SELECT * FROM sqlite_sequence WHERE name = 'c'")).toEqual([]);
    expect((await consumables.execute("INSERT INTO c (v) VALUES ('3')")).lastInsertId).toBe(1);
    await expect(resyncSequenceIn(consumables, 'c"; DROP TABLE c; --')).rejects.toThrow("Nom de table invalide");
  });
});
