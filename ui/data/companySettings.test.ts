import { afterAll, beforeAll, beforeEach, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import {
  defaultCompanySettings,
  loadCompanySettings,
  readCompanySetting,
  saveCompanySettings,
  upsertCompanySetting,
} from "./companySettings";
import { Database } from "./database";
import { MAIN_DATABASE_PATH } from "./handles";

let host: TestHost;
let db: Database;

beforeAll(async () => {
  host = await startHost();
  db = await Database.load(MAIN_DATABASE_PATH);
});
afterAll(async () => {
  await host.stop();
});
beforeEach(async () => {
  await db.execute("DROP TABLE IF EXISTS company_settings");
  await db.execute("CREATE TABLE company_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')");
});

it("reads the defaults from a table without rows", async () => {
  expect(await loadCompanySettings(db)).toEqual(defaultCompanySettings);
  expect(await readCompanySetting("tva_rate", db)).toBeNull();
});

it("takes stored values of the record's fields and leaves other keys out", async () => {
  await upsertCompanySetting("tva_rate", "7", db);
  await upsertCompanySetting("rs_ref_counter", "26000", db);
  await upsertCompanySetting("societe", "", db);
  const settings = await loadCompanySettings(db);
  expect(settings).toEqual({ ...defaultCompanySettings, tva_rate: "7" });
  expect(settings).not.toHaveProperty("rs_ref_counter");
  expect(await readCompanySetting("rs_ref_counter", db)).toBe("26000");
});

it("keeps one row per key, holding the last value written", async () => {
  await upsertCompanySetting("phone", "71 000 000", db);
  await upsertCompanySetting("phone", "98 765 432", db);
  expect(await db.select("SELECT key, value FROM company_settings")).toEqual([{ key: "phone", value: "98 765 432" }]);
});

it("saves every field of the record and reads it back", async () => {
  const settings = { ...defaultCompanySettings, societe: "Sotudis SARL", tva_rate: "13", stock_mode: "advanced" };
  await saveCompanySettings(settings, db);
  expect(await loadCompanySettings(db)).toEqual(settings);
  const rows = await db.select<{ n: number }>("SELECT COUNT(*) AS n FROM company_settings");
  expect(rows[0].n).toBe(Object.keys(defaultCompanySettings).length);
});

it("writes nothing of the record when one key fails", async () => {
  await upsertCompanySetting("societe", "Ancienne", db);
  await db.execute(
    `CREATE TRIGGER refuse_tax_id BEFORE INSERT ON company_settings WHEN NEW.key = 'tax_id'
     BEGIN SELECT RAISE(ABORT, 'refused'); END`,
  );
  await expect(saveCompanySettings({ ...defaultCompanySettings, societe: "Nouvelle" }, db)).rejects.toMatch(/refused/);
  expect(await db.select("SELECT key, value FROM company_settings")).toEqual([{ key: "societe", value: "Ancienne" }]);
});
