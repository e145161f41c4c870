import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import {
  getSalesDocumentCounterInfo,
  getStockDocumentCounterInfo,
  maxExistingSalesNumber,
  maxStockGroupNumber,
  nextSalesDocumentNumber,
  nextStockDocumentNumber,
  releaseSalesDocumentNumber,
  releaseStockDocumentNumber,
  resyncSalesDocumentCounters,
  setNextSalesDocumentNumber,
  setNextStockDocumentNumber,
  type SalesDocumentKind,
  type StockDocumentKind,
} from "./counters";
import { Database } from "./database";
import { MAIN_DATABASE_PATH } from "./handles";

const documentTables: Record<SalesDocumentKind, string> = {
  DEV: "quotations",
  BC: "sales_orders",
  BL: "delivery_notes",
  FC: "invoices",
};
const counterTables: Record<string, string> = {
  DEV: "devis_document_counter",
  BC: "bc_document_counter",
  BL: "bl_document_counter",
  FC: "fc_document_counter",
  ENT: "entree_stock_counter",
  SOR: "sortie_stock_counter",
};
const invalidNumber = "Le numéro de document doit être un nombre entier supérieur ou égal à 1.";

let host: TestHost;
let db: Database;

beforeAll(async () => {
  host = await startHost();
  db = await Database.load(MAIN_DATABASE_PATH);
});
afterAll(async () => {
  await host.stop();
});

// Each test starts from document tables without rows and without any counter table.
beforeEach(async () => {
  for (const table of [...Object.values(documentTables), ...Object.values(counterTables), "stock_movement_groups"]) {
    await db.execute(`DROP TABLE IF EXISTS ${table}`);
  }
  for (const table of Object.values(documentTables)) {
    await db.execute(`CREATE TABLE ${table} (id INTEGER PRIMARY KEY AUTOINCREMENT, document_number TEXT NOT NULL UNIQUE)`);
  }
  await db.execute(
    `CREATE TABLE stock_movement_groups (id INTEGER PRIMARY KEY AUTOINCREMENT,
       type TEXT NOT NULL CHECK(type IN ('IN','OUT')), source TEXT, notes TEXT,
       created_at DATETIME DEFAULT CURRENT_TIMESTAMP, doc_number INTEGER)`,
  );
});

async function addDocuments(kind: SalesDocumentKind, ...numbers: string[]) {
  for (const number of numbers) {
    await db.execute(`INSERT INTO ${documentTables[kind]} (document_number) VALUES (?)`, [number]);
  }
}

async function setCounter(kind: string, lastNumber: number) {
  const table = counterTables[kind];
  await db.execute(`CREATE TABLE IF NOT EXISTS ${table} (id INTEGER PRIMARY KEY CHECK (id = 1), last_number INTEGER NOT NULL DEFAULT 0)`);
  await db.execute(`INSERT INTO ${table} (id, last_number) VALUES (1, ?) ON CONFLICT(id) DO UPDATE SET last_number = excluded.last_number`, [
    lastNumber,
  ]);
}

// last_number of row 1; undefined when the counter table or its row does not exist.
async function counterOf(kind: string): Promise<number | undefined> {
  const tables = await db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", [counterTables[kind]]);
  if (tables.length === 0) return undefined;
  const rows = await db.select<{ last_number: number }>(`SELECT last_number FROM ${counterTables[kind]} WHERE id = 1`);
  return rows[0]?.last_number;
}

async function addGroup(type: "IN" | "OUT", docNumber: number | null) {
  await db.execute("INSERT INTO stock_movement_groups (type, source, doc_number) VALUES (?, 'manual', ?)", [type, docNumber]);
}

describe("sales counters", () => {
  it.each<SalesDocumentKind>(["DEV", "BC", "BL", "FC"])("draws 1 then 2 for %s on a file without its counter", async (kind) => {
    expect(await nextSalesDocumentNumber(kind, db)).toBe(1);
    expect(await nextSalesDocumentNumber(kind, db)).toBe(2);
    expect(await counterOf(kind)).toBe(2);
  });

  it("gives two interleaved draws different numbers", async () => {
    const drawn = await Promise.all([1, 2, 3, 4].map(() => nextSalesDocumentNumber("FC", db)));
    expect([...drawn].sort()).toEqual([1, 2, 3, 4]);
  });

  it("takes back only the last number drawn", async () => {
    await setCounter("FC", 7);
    await releaseSalesDocumentNumber("FC", "FC-00007", db);
    expect(await counterOf("FC")).toBe(6);
    expect(await nextSalesDocumentNumber("FC", db)).toBe(7);
    await releaseSalesDocumentNumber("FC", "FC-00005", db);
    await releaseSalesDocumentNumber("FC", "FC-ABC", db);
    await releaseSalesDocumentNumber("FC", null, db);
    expect(await counterOf("FC")).toBe(7);
  });

  it("never fails to take a number back, even without a counter table", async () => {
    await expect(releaseSalesDocumentNumber("DEV", "DEV-00003", db)).resolves.toBeUndefined();
  });

  it.each<[SalesDocumentKind, string]>([
    ["DEV", "devis"],
    ["BC", "bon de commande"],
    ["BL", "bon de livraison"],
    ["FC", "facture client"],
  ])("refuses a next %s number at or below the existing maximum, naming %s", async (kind, label) => {
    await addDocuments(kind, `${kind}-00003`, `${kind}-00012`, `${kind}-00007`);
    for (const next of [10, 12]) {
      await expect(setNextSalesDocumentNumber(kind, next, db)).rejects.toThrow(
        `Le prochain numéro (${next}) doit être supérieur au dernier numéro ${label} existant (12) pour éviter les doublons.`,
      );
    }
    expect(await counterOf(kind)).toBeUndefined();
    await setNextSalesDocumentNumber(kind, 13, db);
    expect(await counterOf(kind)).toBe(12);
    expect(await nextSalesDocumentNumber(kind, db)).toBe(13);
  });

  it.each<[unknown]>([[0], [-1], [2.5], ["12"], [Number.NaN], [null]])("refuses %s as a next number", async (next) => {
    await expect(setNextSalesDocumentNumber("DEV", next as number, db)).rejects.toThrow(invalidNumber);
    await expect(setNextStockDocumentNumber("ENT", next as number, db)).rejects.toThrow(invalidNumber);
  });

  it("reads the existing maximum from every number form, and 0 when the table cannot be read", async () => {
    await addDocuments("BL", "BL-00012-02", "BL-00009", "BL-123456789", "brouillon");
    expect(await maxExistingSalesNumber("BL", db)).toBe(12);
    await db.execute("DROP TABLE quotations");
    expect(await maxExistingSalesNumber("DEV", db)).toBe(0);
    await setNextSalesDocumentNumber("DEV", 1, db);
    expect(await counterOf("DEV")).toBe(0);
  });

  it("reports each kind's last, next and largest existing number", async () => {
    await setCounter("DEV", 4);
    await addDocuments("DEV", "DEV-00004");
    await setCounter("BC", 0);
    await setCounter("FC", 9);
    await addDocuments("FC", "FC-00011");
    expect(await getSalesDocumentCounterInfo(db)).toEqual({
      devis: { currentLastNumber: 4, nextNumber: 5, maxExistingSuffix: 4 },
      bc: { currentLastNumber: 0, nextNumber: 1, maxExistingSuffix: 0 },
      bl: { currentLastNumber: 0, nextNumber: 1, maxExistingSuffix: 0 }, // no counter table
      fc: { currentLastNumber: 9, nextNumber: 10, maxExistingSuffix: 11 },
    });
    // Documents that cannot be read are not "no document".
    await db.execute("DROP TABLE invoices");
    await expect(getSalesDocumentCounterInfo(db)).rejects.toMatch("no such table: invoices");
  });

  it("resyncs every counter at start-up: never below the documents, never out of range", async () => {
    await setCounter("DEV", 123456789);
    await addDocuments("DEV", "DEV-00012");
    await setCounter("BC", 3);
    await addDocuments("BC", "BC-00009", "BC-00002");
    await setCounter("BL", 20);
    await addDocuments("BL", "BL-00008-02");
    await setCounter("FC", 0);
    await addDocuments("FC", "FC-100000000");
    await resyncSalesDocumentCounters(db);
    expect([await counterOf("DEV"), await counterOf("BC"), await counterOf("BL"), await counterOf("FC")]).toEqual([
      12, 9, 20, 0,
    ]);
  });

  // Plain numbers are read in SQL, the other forms by the parsing rule: both must agree.
  it.each<[string[], number]>([
    [["FC-00007", "FC-000000000000000000000000000061", "FC-00012"], 61],
    [["FC-100000000", "FC-99999999999999999999", "FC-00003"], 3],
    [[" FC-00050 ", "FC-00049"], 50],
    [["fc-00099", "FC-00010"], 99],
    [["FC-+70", "FC-12abc", "FC-ABC", "FC-"], 70],
    [["AV-00080", "FC-00081-02"], 81],
  ])("reads %j as largest number %i, at the resync as elsewhere", async (numbers, largest) => {
    for (const kind of ["DEV", "BC", "BL", "FC"]) await setCounter(kind, 0);
    await addDocuments("FC", ...numbers);
    expect(await maxExistingSalesNumber("FC", db)).toBe(largest);
    await resyncSalesDocumentCounters(db);
    expect(await counterOf("FC")).toBe(largest);
  });

  it("rejects the resync when a counter cannot be written", async () => {
    await setCounter("DEV", 1);
    await setCounter("BC", 1);
    await setCounter("BL", 1); // no FC counter table
    await expect(resyncSalesDocumentCounters(db)).rejects.toMatch(/fc_document_counter/);
  });
});

describe("stock counters", () => {
  it("moves every draw past the existing group numbers of its own type", async () => {
    await setCounter("ENT", 3);
    await addGroup("IN", 7);
    await addGroup("OUT", 40);
    expect(await nextStockDocumentNumber("ENT", db)).toBe(8);
    expect(await nextStockDocumentNumber("ENT", db)).toBe(9);
    expect(await counterOf("ENT")).toBe(9);
  });

  it("counts a group without doc_number by its id, and starts at 1 on an empty file", async () => {
    expect(await nextStockDocumentNumber("SOR", db)).toBe(1);
    for (let i = 0; i < 5; i++) await addGroup("IN", null); // ids 1..5
    await addGroup("OUT", null); // id 6
    expect(await maxStockGroupNumber("ENT", db)).toBe(5);
    expect(await maxStockGroupNumber("SOR", db)).toBe(6);
    expect(await nextStockDocumentNumber("SOR", db)).toBe(7);
  });

  it("takes back only the last number drawn, and never fails", async () => {
    await setCounter("SOR", 8);
    await releaseStockDocumentNumber("SOR", 5, db);
    expect(await counterOf("SOR")).toBe(8);
    await releaseStockDocumentNumber("SOR", 8, db);
    expect(await counterOf("SOR")).toBe(7);
    await releaseStockDocumentNumber("SOR", 0, db);
    await releaseStockDocumentNumber("SOR", null, db);
    await expect(releaseStockDocumentNumber("ENT", 4, db)).resolves.toBeUndefined(); // no counter table
    expect(await counterOf("SOR")).toBe(7);
  });

  it.each<[StockDocumentKind, "IN" | "OUT", string]>([
    ["ENT", "IN", "bon d'entrée"],
    ["SOR", "OUT", "bon de sortie"],
  ])("refuses a next %s number at or below the existing maximum", async (kind, type, label) => {
    await addGroup(type, 12);
    await expect(setNextStockDocumentNumber(kind, 12, db)).rejects.toThrow(
      `Le prochain numéro (12) doit être supérieur au dernier numéro ${label} existant (12) pour éviter les doublons.`,
    );
    await setNextStockDocumentNumber(kind, 13, db);
    expect(await counterOf(kind)).toBe(12);
    expect(await getStockDocumentCounterInfo(kind, db)).toEqual({
      currentLastNumber: 12,
      nextNumber: 13,
      maxExistingSuffix: 12,
    });
  });

  it("refuses to set a next number when the existing groups cannot be read", async () => {
    await setCounter("ENT", 5);
    await db.execute("DROP TABLE stock_movement_groups");
    await expect(setNextStockDocumentNumber("ENT", 2, db)).rejects.toThrow(
      "Impossible de lire les numéros de bon d'entrée existants : le prochain numéro n'a pas été modifié.",
    );
    expect(await counterOf("ENT")).toBe(5);
    await expect(getStockDocumentCounterInfo("ENT", db)).rejects.toMatch("no such table: stock_movement_groups");
  });

  it("creates the counter when its info is first asked", async () => {
    expect(await getStockDocumentCounterInfo("SOR", db)).toEqual({
      currentLastNumber: 0,
      nextNumber: 1,
      maxExistingSuffix: 0,
    });
    expect(await counterOf("SOR")).toBe(0);
  });
});
