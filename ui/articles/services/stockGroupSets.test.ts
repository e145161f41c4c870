// The stock groups write their lines by the set: what they book must be what a booking line by line
// books, their bridge calls must not grow with the lines, and a failure at any of their set writes
// (or after them, in the caller's transaction) must leave both files exactly as they were.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Executor } from "../../data/database";
import { restampMovementDate } from "./movementTimestamp";
import {
  createStockMovementGroup,
  deleteStockMovementGroup,
  updateStockMovementGroup,
  withGroupTransaction,
  type RollbackStep,
  type StockGroupInput,
  type StockGroupLineInput,
  type StockGroupUpdateOptions,
} from "./stockGroups";
import { byLine, callCounter, ledgerFigures, type CallCounts, seedLedgers, type GroupHead } from "./testing/lineByLine";
import { injectFailure, resetStockData, startStockHost, stockSnapshot, type StockTestEnv } from "./testing/stockFixture";
import { assertStockInvariants } from "./testing/stockInvariants";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
afterEach(() => assertStockInvariants());

const product = (id: number, quantity: number): StockGroupLineInput => ({ product_id: id, is_consumable: false, quantity });
const consumable = (id: number, quantity: number): StockGroupLineInput => ({ product_id: id, is_consumable: true, quantity });

// Products and consumables of the same ids, one article twice (merged into one line of 3).
const LINES = [product(1, 2), consumable(1, 3), product(2, 4), consumable(2, 5), product(1, 1), consumable(3, 0.5)];
const ENTRY: StockGroupInput = {
  type: "IN",
  source: "manual",
  notes: "  arrivage ",
  created_at: "2024-03-01T10:15:00",
  warehouse_id: 2,
  reference_id: 77,
  lines: LINES,
};
const EXIT: StockGroupInput = { type: "OUT", source: "sortie_stock", created_at: "2024-03-02 08:00:00", warehouse_id: 2, lines: LINES };

const EDITS: [string, StockGroupLineInput[], StockGroupUpdateOptions][] = [
  ["the notes", LINES, { notes: " recompté " }],
  ["the date", LINES, { date: "2024-03-05" }],
  ["the warehouse", LINES, { warehouse_id: 1 }],
  ["removed lines", [product(1, 3), consumable(1, 3), consumable(3, 0.5)], {}],
  ["changed quantities", [product(1, 7), consumable(1, 1), product(2, 4), consumable(2, 5), consumable(3, 2.5)], {}],
  ["added lines", [...LINES, consumable(4, 6), product(4, 2), product(5, 1)], {}],
  [
    "every kind at once",
    [consumable(4, 6), product(1, 7), consumable(1, 1), product(4, 2), consumable(3, 0.5)],
    { notes: "", date: "2024-03-05", warehouse_id: 1 },
  ],
];

interface Case {
  label: string;
  mode: "simple" | "advanced";
  input: StockGroupInput;
  edit?: { lines: StockGroupLineInput[]; options: StockGroupUpdateOptions };
  remove?: boolean;
}

const cases: Case[] = [
  { label: "an entry in the advanced mode", mode: "advanced", input: ENTRY },
  { label: "an exit in the simple mode", mode: "simple", input: EXIT },
  ...EDITS.map(([label, lines, options]): Case => ({ label: `an edit of ${label}`, mode: "advanced", input: ENTRY, edit: { lines, options } })),
  { label: "an edit of every kind in the simple mode", mode: "simple", input: EXIT, edit: { lines: EDITS[6][1], options: EDITS[6][2] } },
  { label: "a deletion in the advanced mode", mode: "advanced", input: ENTRY, remove: true },
  { label: "a deletion after an edit in the simple mode", mode: "simple", input: EXIT, edit: { lines: EDITS[6][1], options: {} }, remove: true },
];

const trimmed = (text: string | null | undefined) => (text ?? "").trim() || null;

describe("a group's lines written by the set", () => {
  it.each(cases)("book what a line-by-line booking books: $label", async ({ mode, input, edit, remove }) => {
    await seedLedgers(env, mode);
    const groupId = await createStockMovementGroup(input);
    if (edit) await updateStockMovementGroup(groupId, edit.lines, edit.options);
    if (remove) await deleteStockMovementGroup(groupId);
    const bySet = await ledgerFigures(env);

    await seedLedgers(env, mode);
    const head: GroupHead = {
      id: groupId,
      type: input.type,
      source: input.source,
      notes: trimmed(input.notes),
      created_at: input.created_at,
      warehouse_id: mode === "advanced" ? (input.warehouse_id ?? null) : null,
      reference_id: input.reference_id ?? null,
    };
    await byLine.book(env, head, input.lines);
    if (edit) {
      const { options } = edit;
      const next: GroupHead = {
        ...head,
        notes: options.notes === undefined ? head.notes : trimmed(options.notes),
        created_at: options.date ? restampMovementDate(head.created_at, options.date) : head.created_at,
        warehouse_id: mode === "advanced" && options.warehouse_id !== undefined ? options.warehouse_id : head.warehouse_id,
      };
      await byLine.edit(env, next, edit.lines, next.notes !== head.notes, next.created_at !== head.created_at || next.warehouse_id !== head.warehouse_id);
    }
    if (remove) await byLine.remove(env, groupId);
    expect(bySet).toEqual(await ledgerFigures(env));
  });

  it("two saves of the same edit at once book it once, and two deletions remove the group once", async () => {
    await seedLedgers(env, "advanced");
    const groupId = await createStockMovementGroup(ENTRY);
    const [lines, options] = [EDITS[6][1], EDITS[6][2]];
    await updateStockMovementGroup(groupId, lines, options);
    const once = await ledgerFigures(env);

    await seedLedgers(env, "advanced");
    const again = await createStockMovementGroup(ENTRY);
    await Promise.all([updateStockMovementGroup(again, lines, options), updateStockMovementGroup(again, lines, options)]);
    expect(await ledgerFigures(env)).toEqual(once);

    const outcomes = await Promise.allSettled([deleteStockMovementGroup(again), deleteStockMovementGroup(again)]);
    expect(outcomes.map((outcome) => outcome.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(outcomes.find((outcome) => outcome.status === "rejected")).toMatchObject({ reason: new Error("Mouvement introuvable.") });
    expect(await env.db.select("SELECT last_number FROM entree_stock_counter", [])).toEqual([{ last_number: 0 }]);
  });
});

describe("the bridge calls of a group's save", () => {
  const lines = (count: number, from = 1) =>
    Array.from({ length: count }, (_, i) => (i % 2 === 0 ? product(from + i, 2) : consumable(from + i, 3)));

  // Per file, the calls of a creation, of an edit that changes every kind of thing on a third of
  // the lines each, and of a deletion.
  async function callsOf(count: number): Promise<CallCounts> {
    await resetStockData(env);
    await env.db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'W1'), (2, 'W2')", []);
    await env.db.execute("UPDATE company_settings SET value = '2' WHERE key = 'number_of_warehouses'", []);
    const series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)";
    await env.db.execute(`${series} INSERT INTO products (id, name, buy_price, sell_price) SELECT i, 'P' || i, 1, 2 FROM n`, [2 * count]);
    await env.cdb.execute(`${series} INSERT INTO consumable_articles (id, name, buy_price) SELECT i, 'C' || i, 1 FROM n`, [2 * count]);
    const { counted, measure } = callCounter(env);
    const first = lines(count);
    const groupId = await measure("create", (db, cdb) =>
      createStockMovementGroup({ type: "IN", source: "manual", created_at: "2024-03-01T10:15:00", warehouse_id: 1, lines: first }, db, cdb),
    );
    const edited = [
      ...first.filter((_line, i) => i % 3 !== 0).map((line, i) => (i % 2 === 0 ? { ...line, quantity: 9 } : line)),
      ...lines(Math.ceil(count / 3), count + 1),
    ];
    await measure("edit", (db, cdb) => updateStockMovementGroup(groupId, edited, { notes: "n", date: "2024-03-04", warehouse_id: 2 }, db, cdb));
    await measure("delete", (db, cdb) => deleteStockMovementGroup(groupId, db, cdb));
    return counted;
  }

  it("do not grow with its lines, in either file", async () => {
    const few = await callsOf(10);
    expect(await callsOf(300)).toEqual(few);
  });
});

describe("a failure during a group's save", () => {
  // The edit of every kind from an entry of both files.
  const [EDIT_LINES, EDIT_OPTIONS] = [EDITS[6][1], EDITS[6][2]];
  type Operation = (groupId: number, db: Executor, cdb: Executor, undo?: RollbackStep[]) => Promise<unknown>;
  const operations: Record<string, Operation> = {
    create: (_groupId, db, cdb, undo) => createStockMovementGroup(ENTRY, db, cdb, undo),
    edit: (groupId, db, cdb, undo) => updateStockMovementGroup(groupId, EDIT_LINES, EDIT_OPTIONS, db, cdb, undo),
    delete: (groupId, db, cdb, undo) => deleteStockMovementGroup(groupId, db, cdb, undo),
  };
  type Event = "INSERT" | "UPDATE" | "DELETE";
  interface Injected {
    file: "main" | "consumables";
    table: string;
    event: Event;
    condition: string;
  }
  const main = (table: string, event: Event, condition = "1"): Injected => ({ file: "main", table, event, condition });
  const other = (table: string, event: Event, condition = "1"): Injected => ({ file: "consumables", table, event, condition });
  const notesChange = "NEW.notes IS NOT OLD.notes";
  const stampChange = "NEW.created_at IS NOT OLD.created_at";
  const quantityChange = "NEW.quantity <> OLD.quantity";
  // Each set write of each operation, in both files; "after" fails the caller's transaction once the
  // operation has succeeded, so that the consumables file is put back by the recorded undo step.
  const failures: [keyof typeof operations, string, Injected | "after"][] = [
    ["create", "the article lines", main("stock_movements", "INSERT")],
    ["create", "the article stocks", main("products", "UPDATE")],
    ["create", "the consumable lines", other("consumable_stock_movements", "INSERT")],
    ["create", "the consumable stocks", other("consumable_articles", "UPDATE")],
    ["create", "the caller's transaction", "after"],
    ["edit", "the article notes", main("stock_movements", "UPDATE", notesChange)],
    ["edit", "the article dates and warehouses", main("stock_movements", "UPDATE", stampChange)],
    ["edit", "the removed article lines", main("stock_movements", "DELETE")],
    ["edit", "the changed article quantities", main("stock_movements", "UPDATE", quantityChange)],
    ["edit", "the new article lines", main("stock_movements", "INSERT")],
    ["edit", "the consumable notes", other("consumable_stock_movements", "UPDATE", notesChange)],
    ["edit", "the consumable dates and warehouses", other("consumable_stock_movements", "UPDATE", stampChange)],
    ["edit", "the removed consumable lines", other("consumable_stock_movements", "DELETE")],
    ["edit", "the consumable stocks", other("consumable_articles", "UPDATE")],
    ["edit", "the changed consumable quantities", other("consumable_stock_movements", "UPDATE", quantityChange)],
    ["edit", "the new consumable lines", other("consumable_stock_movements", "INSERT")],
    ["edit", "the caller's transaction", "after"],
    ["delete", "the article stocks", main("products", "UPDATE")],
    ["delete", "the consumable lines", other("consumable_stock_movements", "DELETE")],
    ["delete", "the group row, after the consumable lines", main("stock_movement_groups", "DELETE")],
    ["delete", "the caller's transaction", "after"],
  ];

  it.each(failures)("of %s at %s leaves both files as they were", async (operation, _label, failure) => {
    await seedLedgers(env, "advanced");
    // Lines in both files with their own notes, so that an undo that writes the group's back shows.
    const groupId = await createStockMovementGroup(ENTRY);
    await env.cdb.execute("UPDATE consumable_stock_movements SET notes = 'ligne ' || id WHERE group_id = ?", [groupId]);
    const before = await stockSnapshot(env);
    const run = operations[operation];
    if (failure === "after") {
      await expect(
        withGroupTransaction(env.db, async (tx, undo) => {
          await run(groupId, tx, env.cdb, undo);
          throw new Error("injected failure");
        }),
      ).rejects.toThrow("injected failure");
    } else {
      await injectFailure(failure.file === "main" ? env.db : env.cdb, failure.table, failure.event, failure.condition);
      await expect(run(groupId, env.db, env.cdb)).rejects.toThrow("injected failure");
    }
    expect(await stockSnapshot(env)).toEqual(before);
  });
});
