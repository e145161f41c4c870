import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { Database } from "./database";
import { MAIN_DATABASE_PATH } from "./handles";
import { millimesSql, toMillimes } from "./money";

// The host's money_millimes(x), which millimesSql writes, answers the page's toMillimes(x) for the
// same stored value, so that a footer summed in SQL is the sum of the amounts its rows show.
describe("millimesSql against the page's toMillimes", () => {
  let host: TestHost;
  let db: Database;
  beforeAll(async () => {
    host = await startHost();
    db = await Database.load(MAIN_DATABASE_PATH);
    // No declared type: every value keeps the storage class it is written with.
    await db.execute("CREATE TABLE IF NOT EXISTS probe (value)");
  });
  afterAll(async () => {
    await host.stop();
  });

  // Each value is stored, read back (the value the page would read) and rounded on both sides.
  async function bothSides(values: unknown[], literals: string[] = []) {
    await db.execute("DELETE FROM probe");
    for (let start = 0; start < values.length; start += 500) {
      const chunk = values.slice(start, start + 500);
      await db.execute(`INSERT INTO probe (value) VALUES ${chunk.map(() => "(?)").join(", ")}`, chunk);
    }
    for (const literal of literals) await db.execute(`INSERT INTO probe (value) VALUES (${literal})`);
    const rows = await db.select<{ value: unknown; millimes: number | null }>(
      `SELECT value, ${millimesSql("value")} AS millimes FROM probe ORDER BY rowid`,
    );
    return rows.map(({ value, millimes }) => ({ value, sql: millimes, page: value === null ? null : toMillimes(value) }));
  }

  const differing = (rows: { sql: number | null; page: number | null }[]) => rows.filter((row) => !Object.is(row.sql, row.page));

  it("on half millimes, exact halves, the edges of the range and values of every kind", async () => {
    const values = [
      0, -0, 1.0005, -1.0005, 2.0005, 1.0045, 0.0625, -0.0625, 0.1875, 0.0005, -0.0005, 0.0004999999999999999, 1189.9995,
      99.9995, 12.3455, 0.1 + 0.2, 1234567.8915, 2 ** 51 / 1000, 2 ** 51 / 1000 + 0.0005, 2 ** 52 / 1000 - 0.0005,
      9007199254740.992, 4.5e15 + 0.5, 1e16, -1e16 - 2, 1e20, 9.99e20, 1e21, 1.5e21, -1e21, 1e300, Number.MIN_VALUE,
      2.2250738585072014e-308, 42, -7, 2 ** 53, "1.0005", " 12.3455\u00a0", "", "   ", "abc", "12abc", "0x1F", "0b101", "0o17",
      "-0x10", "0x", "1e3", ".5", "5.", "+5", "-", "+", "Infinity", "-Infinity", "1e400", "1e-400", "1_000", "١٢", null,
    ];
    const rows = await bothSides(values, ["-0.0", "9007199254740993", "X'3132'"]);
    expect(rows).toHaveLength(values.length + 3);
    expect(differing(rows)).toEqual([]);
  });

  it("on thousands of amounts on and beside half millimes, and beyond three decimals", async () => {
    // A fixed sequence, so that a failure is the same at every run.
    let seed = 12345;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const values: number[] = [];
    for (let i = 0; i < 3000; i++) {
      const halves = Math.floor(next() * 2e7) * 2 + 1;
      const sign = next() < 0.2 ? -1 : 1;
      values.push((sign * halves) / 2000, sign * (halves / 2000 + (next() - 0.5) * 1e-9), sign * next() * 10 ** Math.floor(next() * 16));
    }
    expect(differing(await bothSides(values))).toEqual([]);
  });
});
