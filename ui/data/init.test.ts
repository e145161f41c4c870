import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import type { TestHost } from "../../tests/support/host";
import { freshStart, removeHome } from "./testing/dataLayer";
import { holdDatabase } from "./testing/otherProgram";
import { EXPECTED_CONSUMABLES_SCHEMA, EXPECTED_MAIN_SCHEMA } from "./testing/expectedSchema";
import { dumpDatabase, schemaShapes } from "./testing/snapshot";

let host: TestHost | undefined;
let home: string | undefined;
afterAll(() => removeHome(home));
afterEach(async () => {
  await host?.stop();
  host = undefined;
  vi.restoreAllMocks();
});

// Each test starts on an empty folder; a restart reuses the folder of the start before it.
function emptyFolder() {
  removeHome(home);
  home = undefined;
}

async function start() {
  const layer = await freshStart(home);
  host = layer.host;
  home ??= layer.host.home;
  return layer;
}

async function restart() {
  await host?.stop();
  return start();
}

describe("first start on an empty data folder", () => {
  it("creates both files with every table in its stored shape, the settings keys and the counters", async () => {
    emptyFolder();
    const layer = await start();
    const log = vi.spyOn(console, "log");
    const main = await layer.initDatabase();
    expect(main).toBe(layer.handles.getDatabase());
    expect(log).toHaveBeenCalledWith("Database initialized successfully");

    expect(existsSync(join(host!.dataDir, "gestion_commercial.db"))).toBe(true);
    expect(existsSync(join(host!.dataDir, "gestion_commercial_consommables.db"))).toBe(true);
    expect(await schemaShapes(main)).toEqual(EXPECTED_MAIN_SCHEMA);
    const consumables = layer.handles.getConsumablesDatabase();
    expect(await schemaShapes(consumables)).toEqual(EXPECTED_CONSUMABLES_SCHEMA);

    expect(await main.select("SELECT key, value FROM company_settings ORDER BY rowid")).toEqual(
      Object.entries({
        societe: "",
        owner_name: "",
        location: "",
        location_line_1: "",
        location_line_2: "",
        phone: "",
        fax: "",
        tax_id: "",
        code_tva: "",
        logo_path: "",
        tva_rate: "19",
        stock_mode: "simple",
        number_of_warehouses: "0",
        default_warehouse_id: "",
        caisse_starting_balance: "0",
        barcode_mode: "auto",
        rs_ref_counter: "26000",
        app_password_enabled: "true",
        access_password_enabled: "true",
      }).map(([key, value]) => ({ key, value })),
    );
    for (const counter of ["document_counter", "devis_document_counter", "bc_document_counter", "bl_document_counter", "fc_document_counter"]) {
      expect(await main.select(`SELECT id, last_number FROM ${counter}`)).toEqual([{ id: 1, last_number: 0 }]);
    }
    expect(await consumables.select("SELECT key, value FROM schema_meta")).toEqual([{ key: "consumables_migrated", value: "1" }]);
    expect(await consumables.select("SELECT COUNT(*) AS n FROM consumable_articles")).toEqual([{ n: 0 }]);
    expect(await main.select("PRAGMA foreign_keys")).toEqual([{ foreign_keys: 1 }]);
  });

  it("changes nothing at a later start, and gives a deleted last client id out again", async () => {
    emptyFolder();
    const first = await start();
    await first.initDatabase();
    await first.main.execute(
      "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES ('2024-01-01', 'caisse', 'Loyer', 1, 'cash')",
    );
    const second = await restart();
    await second.initDatabase();
    expect(await second.main.select("SELECT label FROM depense_libelles")).toEqual([{ label: "Loyer" }]);
    const before = [await dumpDatabase(second.main), await dumpDatabase(second.handles.getConsumablesDatabase())];

    const third = await restart();
    await third.initDatabase();
    const after = [await dumpDatabase(third.main), await dumpDatabase(third.handles.getConsumablesDatabase())];
    expect(after).toEqual(before);

    for (const name of ["A", "B", "C"]) await third.main.execute("INSERT INTO clients (societe, nom) VALUES (?, '')", [name]);
    await third.main.execute("DELETE FROM clients WHERE id = 3");
    const fourth = await restart();
    await fourth.initDatabase();
    const { lastInsertId } = await fourth.main.execute("INSERT INTO clients (societe, nom) VALUES ('D', '')");
    expect(lastInsertId).toBe(3);
  });
});

describe("initDatabase", () => {
  it("runs the start once when called twice at once, and refuses handles before it", async () => {
    emptyFolder();
    const layer = await start();
    expect(() => layer.handles.getDatabase()).toThrow("Database not initialized. Call initDatabase() first.");
    expect(() => layer.handles.getConsumablesDatabase()).toThrow(
      "Consumables database not initialized. Call initDatabase() first.",
    );
    const log = vi.spyOn(console, "log");
    const [a, b] = await Promise.all([layer.initDatabase(), layer.initDatabase()]);
    expect(a).toBe(b);
    expect(await layer.initDatabase()).toBe(a);
    expect(log.mock.calls.filter(([line]) => line === "Database initialized successfully")).toHaveLength(1);
  });

  it("runs a start that met a file another program held again, whole, once it is free", async () => {
    emptyFolder();
    const layer = await start();
    // A file of another version: its schema is built at this start, which must write.
    await layer.main.execute("CREATE TABLE clients (id INTEGER PRIMARY KEY AUTOINCREMENT, societe TEXT)");
    const held = await holdDatabase(join(layer.host.dataDir, "gestion_commercial.db"), ["BEGIN IMMEDIATE"]);
    try {
      await expect(layer.initDatabase()).rejects.toMatch(/est occupée par une autre opération ou un autre programme.*\(SQLite error 5:/);
    } finally {
      await held.release();
    }
    const main = await layer.initDatabaseAgain();
    expect(await main.select("SELECT COUNT(*) AS n FROM sqlite_master WHERE name IN ('invoices', 'portefeuille_items')")).toEqual([{ n: 2 }]);
    expect(await main.select("SELECT value FROM company_settings WHERE key = 'app_password_enabled'")).toHaveLength(1);
    expect(await layer.handles.getConsumablesDatabase().select("SELECT COUNT(*) AS n FROM consumable_articles")).toEqual([{ n: 0 }]);
  });
});

describe("constraints of a fresh file", () => {
  it("refuses what the declarations forbid and accepts what they allow", async () => {
    emptyFolder();
    const layer = await start();
    const db = await layer.initDatabase();
    await db.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Client', '')");
    await db.execute("INSERT INTO fournisseurs (id, societe) VALUES (1, 'Fournisseur')");
    await db.execute("INSERT INTO employees (id, first_name, last_name, cin, hire_date) VALUES (1, 'A', 'B', '12345678', '2024-01-01')");
    await db.execute("INSERT INTO employee_presence (employee_id, date, status) VALUES (1, '2024-01-02', 'present')");
    await db.execute("INSERT INTO invoices (id, document_number, client_id, date) VALUES (1, 'FC-00001', 1, '2024-01-01')");
    await db.execute("INSERT INTO depense_libelles (label) VALUES ('Loyer')");

    const refused: Array<[string, string, RegExp]> = [
      ["unique document number", "INSERT INTO invoices (document_number, client_id, date) VALUES ('FC-00001', 1, '2024-01-02')", /UNIQUE/],
      ["second counter row", "INSERT INTO fc_document_counter (id, last_number) VALUES (2, 0)", /CHECK/],
      ["second presence of a day", "INSERT INTO employee_presence (employee_id, date, status) VALUES (1, '2024-01-02', 'late')", /UNIQUE/],
      ["label differing by case", "INSERT INTO depense_libelles (label) VALUES ('LOYER')", /UNIQUE/],
      ["movement type", "INSERT INTO caisse_movements (date, amount, movement_type, source) VALUES ('2024-01-01', 1, 'in', 'x')", /CHECK/],
      ["account type", "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type) VALUES ('a', 'b', 'c', 'd', 'perso')", /CHECK/],
      ["instrument type", "INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date) VALUES ('carte', 'r', 'c', 1, '2024-01-01', '2024-01-01')", /CHECK/],
      ["transfer type", "INSERT INTO treasury_transfers (transfer_type, date, amount) VALUES ('x', '2024-01-01', 1)", /CHECK/],
      ["statement scope", "INSERT INTO manual_releve_entries (scope, date, partie, libelle, movement_type, amount) VALUES ('x', '2024-01-01', 'p', 'l', 'credit', 1)", /CHECK/],
      ["flag value", "INSERT INTO products (name, buy_price, is_service) VALUES ('p', 1, 2)", /CHECK/],
      ["refund method", "INSERT INTO credit_note_refunds (credit_note_id, amount, date, payment_method) VALUES (1, 1, '2024-01-01', 'avoir')", /CHECK|FOREIGN KEY/],
      ["line of an unknown invoice", "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (99, 1, 1, 1, 1)", /FOREIGN KEY/],
    ];
    for (const [what, sql, message] of refused) {
      await expect(db.execute(sql), what).rejects.toThrow(message);
    }

    await db.execute("INSERT INTO products (id, name, buy_price, sell_price) VALUES (1, 'Service', 0, NULL)");
    await db.execute("INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date) VALUES (1, 'F-1', 1, '2024-01-01')");
    await db.execute("INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date) VALUES (2, 'F-1', 1, '2024-01-01')");
    await db.execute(
      "INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total) VALUES (1, -1, 1.5, 2, 19, 3)",
    );
  });

  it("cascades deletions to lines, refunds, movements and instruments", async () => {
    emptyFolder();
    const layer = await start();
    const db = await layer.initDatabase();
    const script = [
      "INSERT INTO clients (id, societe, nom) VALUES (1, 'C', '')",
      "INSERT INTO products (id, name, buy_price) VALUES (1, 'P', 1)",
      "INSERT INTO invoices (id, document_number, client_id, date) VALUES (1, 'FC-00001', 1, '2024-01-01')",
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (1, 1, 1, 1, 1)",
      "INSERT INTO credit_notes (id, document_number, client_id, invoice_id, date, amount) VALUES (1, 'FA-1-01', 1, 1, '2024-01-01', 1)",
      "INSERT INTO credit_note_items (credit_note_id, product_id, quantity, unit_price, total) VALUES (1, 1, 1, 1, 1)",
      "INSERT INTO credit_note_refunds (credit_note_id, amount, date, payment_method) VALUES (1, 1, '2024-01-01', 'cash')",
      "INSERT INTO recettes (id, date, libelle, montant, payment_method) VALUES (1, '2024-01-01', 'R', 5, 'check')",
      "INSERT INTO reglements (id, client_id, amount, date, payment_method) VALUES (1, 1, 5, '2024-01-01', 'check')",
      "INSERT INTO portefeuille_items (id, recette_id, type, reference, client_name, amount, payment_date, due_date) VALUES (1, 1, 'check', 'c1', 'X', 5, '2024-01-01', '2024-02-01')",
      "INSERT INTO portefeuille_items (id, reglement_id, type, reference, client_name, amount, payment_date, due_date) VALUES (2, 1, 'traite', 't1', 'X', 5, '2024-01-01', '2024-02-01')",
      "INSERT INTO caisse_movements (date, amount, movement_type, source, recette_id) VALUES ('2024-01-01', 5, 'credit', 'recette', 1)",
      "INSERT INTO caisse_movements (id, date, amount, movement_type, source, portefeuille_item_id) VALUES (9, '2024-01-01', 5, 'credit', 'instrument_encaisse', 2)",
    ];
    for (const sql of script) await db.execute(sql);

    await db.execute("DELETE FROM credit_notes WHERE id = 1");
    await db.execute("DELETE FROM invoices WHERE id = 1");
    await db.execute("DELETE FROM recettes WHERE id = 1");
    const count = async (table: string) => (await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;
    expect(await count("invoice_items")).toBe(0);
    expect(await count("credit_note_items")).toBe(0);
    expect(await count("credit_note_refunds")).toBe(0);
    expect(await db.select("SELECT id FROM portefeuille_items")).toEqual([{ id: 2 }]);
    expect(await db.select("SELECT id, recette_id, portefeuille_item_id FROM caisse_movements")).toEqual([
      { id: 9, recette_id: null, portefeuille_item_id: 2 },
    ]);
    await db.execute("DELETE FROM reglements WHERE id = 1");
    expect(await count("portefeuille_items")).toBe(0);
    expect(await db.select("SELECT portefeuille_item_id FROM caisse_movements")).toEqual([{ portefeuille_item_id: null }]);
  });
});
