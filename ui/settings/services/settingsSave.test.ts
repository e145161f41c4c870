import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { addConsumableMovement } from "../../articles/services/consumableLedger";
import { addStockMovement } from "../../articles/services/stockLedger";
import { getDefaultWarehouseId, listWarehouses } from "../../articles/services/stockMode";
import {
  addConsumable,
  addDeliveryNote,
  addProduct,
  injectFailure,
  resetStockData,
  setSetting,
  startStockHost,
  stockSnapshot,
  useWarehouses,
  type StockTestEnv,
} from "../../articles/services/testing/stockFixture";
import { defaultCompanySettings, loadCompanySettings, type CompanySettings } from "../../data/companySettings";
import { chooseAdvanced, chooseSimple, removeWarehouse, type StockEdit } from "../screens/stock/stockModeEdits";
import { config, context } from "../../purchasing/withholding/testing/contexts";
import { validateWithholdingDeclaration } from "../../purchasing/withholding/withholdingValidation";
import { TYPED_NUMBER_REFUSAL } from "../../data/typedNumber";
import { loadWarehouseSettings, saveAllSettings } from "./settingsSave";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(async () => {
  await resetStockData(env);
  await env.db.execute("DROP TABLE IF EXISTS settings_writes", []);
  await env.db.execute("DROP TRIGGER IF EXISTS log_settings_insert", []);
  await env.db.execute("DROP TRIGGER IF EXISTS log_settings_update", []);
});

// What the page holds after loading: the stored record and the warehouse edits.
async function loaded(): Promise<StockEdit & { chosenDefault: string }> {
  const stored = await loadWarehouseSettings();
  return { settings: await loadCompanySettings(), names: stored.names, chosenDefault: stored.chosenDefault };
}

const save = (edit: StockEdit & { chosenDefault: string }) =>
  saveAllSettings(edit.settings, { names: edit.names, chosenDefault: edit.chosenDefault });

const storedKeys = async (...keys: (keyof CompanySettings)[]) => {
  const settings = await loadCompanySettings();
  return keys.map((key) => settings[key]);
};

describe("saveAllSettings", () => {
  it("writes exactly the 16 keys of the record, in order, creating a missing email", async () => {
    for (const [key, value] of [
      ["app_password_enabled", "false"],
      ["access_password", "stored-hash"],
      ["rs_ref_counter", "7"],
      ["location", "Tunis"],
      ["fax", "fax@societe.tn"],
    ]) {
      await setSetting(env.db, key, value);
    }
    await env.db.execute("DELETE FROM company_settings WHERE key = 'email'", []);
    await env.db.execute("CREATE TABLE settings_writes (n INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT)", []);
    for (const event of ["insert", "update"]) {
      await env.db.execute(
        `CREATE TRIGGER log_settings_${event} AFTER ${event.toUpperCase()} ON company_settings ` +
          "BEGIN INSERT INTO settings_writes (key) VALUES (NEW.key); END",
        [],
      );
    }
    const record = { ...(await loadCompanySettings()), societe: "Sté Nour", tva_rate: "" };
    await saveAllSettings(record, { names: [], chosenDefault: "" });

    const written = await env.db.select<{ key: string }>("SELECT key FROM settings_writes ORDER BY n", []);
    expect(written.map((row) => row.key)).toEqual(Object.keys(defaultCompanySettings));
    expect(await loadCompanySettings()).toEqual(record);
    const email = await env.db.select("SELECT value FROM company_settings WHERE key = 'email'", []);
    expect(email).toEqual([{ value: "" }]);
  });

  // The company's tax id is kept as typed, the full matricule printed on invoices included; the
  // withholding declaration takes the seven digits and key letter it begins with, and refuses any
  // other in its own words.
  it.each([
    ["1234567A/M/A/000", true],
    ["1234567/A/M/000", true],
    ["123456A", false],
    [" 1234567a ", true],
    ["", false],
  ])("saves the company tax id %j as typed; the declaration judges it", async (taxId, declarable) => {
    const before = await loadCompanySettings();
    await save({ settings: { ...before, societe: "Sté Nour", tax_id: taxId }, names: [], chosenDefault: "" });
    const stored = await loadCompanySettings();
    expect([stored.societe, stored.tax_id]).toEqual(["Sté Nour", taxId]);
    const declared = validateWithholdingDeclaration(context({ declarant: stored }), config()).errors;
    expect(declared).toEqual(
      declarable
        ? []
        : ["Matricule fiscal du déclarant invalide (format requis : 7 chiffres + 1 lettre majuscule). Configurez-le dans Paramètres."],
    );
  });

  it("stores the default rate and the cash box's opening balance typed the French way as plain numbers", async () => {
    const before = await loadCompanySettings();
    await save({ settings: { ...before, tva_rate: "19,5", caisse_starting_balance: "1 250,750" }, names: [], chosenDefault: "" });
    expect(await storedKeys("tva_rate", "caisse_starting_balance")).toEqual(["19.5", "1250.750"]);

    const refused = save({ settings: { ...before, societe: "Sté Nour", caisse_starting_balance: "1.250,750" }, names: [], chosenDefault: "" });
    await expect(refused).rejects.toThrow(`Somme de départ de caisse : ${TYPED_NUMBER_REFUSAL}`);
    expect(await storedKeys("societe", "tva_rate", "caisse_starting_balance")).toEqual([before.societe, "19.5", "1250.750"]);

    // The balance is money: kept to the millime every screen shows; the rate is not.
    for (const [typed, stored] of [["0,0005", "0.001"], ["1 000,4444", "1000.444"]]) {
      await save({ settings: { ...before, tva_rate: "7,0625", caisse_starting_balance: typed }, names: [], chosenDefault: "" });
      expect(await storedKeys("tva_rate", "caisse_starting_balance")).toEqual(["7.0625", stored]);
    }
  });

  it("applies the stock section's edits", async () => {
    // "Avancé" on a simple configuration: one warehouse, named by position, made the default.
    let page = await loaded();
    await save({ ...page, ...chooseAdvanced(page) });
    const [first] = await listWarehouses();
    expect(first.name).toBe("Entrepôt 1");
    expect(await storedKeys("stock_mode", "number_of_warehouses", "default_warehouse_id")).toEqual([
      "advanced",
      "1",
      String(first.id),
    ]);

    // 3 → 2 removes the highest id; the default it was moves to the first.
    await resetStockData(env);
    const [w1, w2, w3] = await useWarehouses(env.db, 3);
    await setSetting(env.db, "default_warehouse_id", String(w3));
    await addStockMovement({ product_id: await addProduct(env.db, "Vis"), type: "IN", quantity: 4, source: "manual", warehouse_id: w3 });
    page = await loaded();
    expect(await save({ ...page, ...removeWarehouse(page) })).toMatchObject({ default_warehouse_id: String(w1) });
    expect((await listWarehouses()).map((w) => w.id)).toEqual([w1, w2]);
    expect(await getDefaultWarehouseId()).toBe(w1);
    expect(await env.db.select("SELECT warehouse_id FROM stock_movements", [])).toEqual([{ warehouse_id: null }]);

    // A default chosen and removed by the same save is not stored; an emptied name is kept.
    page = await loaded();
    const lowered = removeWarehouse({ settings: page.settings, names: ["", page.names[1]] });
    await save({ ...lowered, chosenDefault: String(w2) });
    expect(await listWarehouses()).toEqual([{ id: w1, name: "W1" }]);
    expect(await getDefaultWarehouseId()).toBe(w1);

    // "Simple": no warehouse left and the three keys say so.
    page = await loaded();
    await save({ ...page, ...chooseSimple(page) });
    expect(await listWarehouses()).toEqual([]);
    expect(await storedKeys("stock_mode", "number_of_warehouses", "default_warehouse_id")).toEqual(["simple", "0", ""]);
  });

  it("a key that fails after the warehouses were reduced leaves both files as they were", async () => {
    const [, w2, w3] = await useWarehouses(env.db, 3);
    await setSetting(env.db, "default_warehouse_id", String(w3));
    const product = await addProduct(env.db, "Vis");
    await addStockMovement({ product_id: product, type: "IN", quantity: 4, source: "manual", warehouse_id: w2 });
    await addDeliveryNote(env.db, [{ productId: product, quantity: 1 }], w3);
    const consumable = await addConsumable(env.cdb, "Colle");
    await addConsumableMovement({ product_id: consumable, type: "IN", quantity: 2, source: "manual", warehouse_id: w3 });
    await setSetting(env.db, "barcode_mode", "auto");
    await injectFailure(env.db, "company_settings", "UPDATE", "NEW.key = 'barcode_mode'");
    const before = await stockSnapshot(env);

    const page = await loaded();
    const simple = chooseSimple(page);
    await expect(save({ ...page, ...simple, settings: { ...simple.settings, societe: "Autre" } })).rejects.toMatch(
      "injected failure",
    );
    expect(await stockSnapshot(env)).toEqual(before);
  });
});
