// The schema stamp: a start on a stamped file skips the schema work and leaves the same file as
// a full run; a stamped file whose schema was changed by hand gets the full run, which repairs it.
import { cpSync } from "node:fs";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import type { Executor } from "../database";
import { CONSUMABLES_IDENTITY } from "../consumablesDatabase";
import { MAIN_IDENTITY } from "../init";
import { freshStart, newHome, removeHome } from "../testing/dataLayer";
import { dumpDatabase } from "../testing/snapshot";
import { writeSchemaStamp } from "./stamp";

const homes: string[] = [];
let host: TestHost | undefined;
afterEach(async () => {
  await host?.stop();
  host = undefined;
});
afterAll(() => homes.forEach(removeHome));

function folder(): string {
  const home = newHome();
  homes.push(home);
  return home;
}

// One start on `home`: `before` runs on the raw handles first; answers the statements the start
// sent and both files' dumps after it.
async function startOn(home: string, before?: (main: Executor, consumables: Executor) => Promise<unknown>) {
  await host?.stop();
  const layer = await freshStart(home);
  host = layer.host;
  const consumables = await layer.Database.load(layer.handles.CONSUMABLES_DATABASE_PATH);
  await before?.(layer.main, consumables);
  const { setTransport } = await import("../../host/invoke");
  const statements: string[] = [];
  const transport = layer.host.transport;
  setTransport({
    send: (cmd, args) => {
      if (typeof args.query === "string") statements.push(args.query);
      return transport.send(cmd, args);
    },
  });
  await layer.initDatabase();
  const dumps = [withoutStartTime(await dumpDatabase(layer.main)), await dumpDatabase(consumables)];
  return { statements, dumps, main: layer.main, consumables };
}

// The label seed stamps the labels it adds with the time of the start.
function withoutStartTime(dump: Record<string, unknown>): Record<string, unknown> {
  const labels = dump.depense_libelles as Array<Record<string, unknown>>;
  return { ...dump, depense_libelles: labels.map((label) => ({ ...label, last_used_at: "(start time)" })) };
}

const SCHEMA_WORK = /CREATE TABLE|ALTER TABLE|pragma_table_info|pragma_index_list|pragma_foreign_key_list/i;

// What the steps that refresh data at every start act on, written after the first start.
const LATER_CHANGES = [
  "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES ('2024-01-01', 'caisse', ' Loyer ', 1, 'cash')",
  "INSERT INTO clients (id, societe, nom) VALUES (1, 'A', ''), (2, 'B', ''), (3, 'C', '')",
  "DELETE FROM clients WHERE id = 3",
  "INSERT INTO delivery_notes (id, document_number, client_id, date) VALUES (1, 'BL-00004', 1, '2024-03-01')",
  "INSERT INTO invoices (id, document_number, client_id, delivery_note_id, date) VALUES (1, 'FC-00042', 1, 1, '2024-03-02')",
  // A number of another form than the counter's, read by the parser only.
  "INSERT INTO invoices (id, document_number, client_id, date) VALUES (2, 'FC-00090-24', 1, '2024-03-02')",
  "INSERT INTO fournisseurs (id, societe, type_identifiant) VALUES (1, 'F', ' ')",
  "INSERT INTO products (id, barcode, name, buy_price, is_active) VALUES (7, 'A-0007', 'Ancien', 1, 0)",
  "INSERT INTO reglements (id, client_id, amount, date, payment_method) VALUES (1, 1, 5, '2024-01-01', 'check')",
  `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
     VALUES (1, 'check', 'c1', 'A', 5, '2024-01-01', '2024-02-01', 'deposé')`,
  "INSERT INTO reglements (id, client_id, amount, date, payment_method, type) VALUES (2, 1, 50, '2024-01-01', 'cash', 'avance')",
  "INSERT INTO avance_allocations (avance_reglement_id, invoice_id, client_id, amount, date) VALUES (2, 1, 1, 20, '2024-03-05')",
  "DELETE FROM company_settings WHERE key = 'tva_rate'",
  "DELETE FROM bc_document_counter",
];

describe("schema stamp", () => {
  it("a stamped file and an unstamped copy of it end the same, the stamped one without schema work", async () => {
    const stamped = folder();
    const first = await startOn(stamped);
    expect(first.statements.some((sql) => SCHEMA_WORK.test(sql))).toBe(true);
    for (const sql of LATER_CHANGES) await first.main.execute(sql);
    await first.consumables.execute("INSERT INTO consumable_articles (id, name, buy_price) VALUES (12, 'Colle', 1)");
    await host?.stop();
    host = undefined;

    const unstamped = folder();
    cpSync(stamped, unstamped, { recursive: true });
    const full = await startOn(unstamped, async (main, consumables) => {
      await main.execute("PRAGMA user_version = 0");
      await consumables.execute("PRAGMA user_version = 0");
    });
    const fast = await startOn(stamped);

    expect(full.statements.some((sql) => SCHEMA_WORK.test(sql))).toBe(true);
    expect(fast.statements.filter((sql) => SCHEMA_WORK.test(sql))).toEqual([]);
    expect(fast.dumps).toEqual(full.dumps);
    // The refreshing steps did run on the fast path.
    expect(await fast.main.select("SELECT label FROM depense_libelles")).toEqual([{ label: "Loyer" }]);
    expect(await fast.main.select("SELECT last_number FROM fc_document_counter")).toEqual([{ last_number: 90 }]);
    expect(await fast.main.select("SELECT seq FROM sqlite_sequence WHERE name IN ('clients', 'products') ORDER BY name")).toEqual([
      { seq: 2 },
      { seq: 12 },
    ]);
    // The next start of the unstamped copy takes the fast path too, and with nothing left to
    // refresh it only reads.
    const again = await startOn(unstamped);
    expect(again.statements.filter((sql) => SCHEMA_WORK.test(sql))).toEqual([]);
    expect(again.statements.filter((sql) => /^\s*(INSERT|UPDATE|DELETE|PRAGMA user_version)/i.test(sql))).toEqual([]);
    expect(again.dumps).toEqual(full.dumps);
  }, 120_000);

  // What the version without a step (or with its earlier form) left: its own stamp, not the step's
  // indexes, and the indexes the step replaces.
  const ARTICLE_MOVEMENTS = "idx_stock_movements_product_id_warehouse_id_type_quantity";
  const CONSUMABLE_MOVEMENTS = "idx_consumable_stock_movements_product_id_warehouse_id_type_quantity";
  const CONSUMABLE_TIMES = "idx_consumable_stock_movements_created_at";
  const CONSUMABLE_TIME_INDEX = `CREATE INDEX IF NOT EXISTS ${CONSUMABLE_TIMES} ON consumable_stock_movements (REPLACE(created_at, 'T', ' '))`;
  it.each<[string, "main" | "consumables", string, string, string[], string[]]>([
    ["the receipts' date index", "main", "30 receipt date index", "", ["idx_recettes_date"], []],
    [
      "the lookup and list order indexes",
      "main",
      "33 lookup and list order indexes",
      "",
      [
        "idx_invoice_items_invoice_id",
        "idx_delivery_note_items_delivery_note_id",
        "idx_portefeuille_items_reglement_id",
        "idx_invoices_client_id",
        "idx_stock_movements_created_at",
        "idx_stock_movement_groups_created_at",
        "idx_invoices_created_at",
        "idx_bank_account_movements_date_bank_account_id",
      ],
      [],
    ],
    [
      "the covering movement indexes in place of those on the article and on the account",
      "main",
      "34 covering movement indexes",
      "",
      [ARTICLE_MOVEMENTS, "idx_bank_account_movements_bank_account_id_date_id_movement_type_amount"],
      [
        "CREATE INDEX idx_stock_movements_product_id ON stock_movements (product_id)",
        "CREATE INDEX idx_bank_account_movements_bank_account_id_date ON bank_account_movements (bank_account_id, date)",
      ],
    ],
    [
      "the covering payment index in place of the one on the invoice",
      "main",
      "35 covering payment index",
      "",
      ["idx_reglements_invoice_id_counts_for_invoice_type_amount"],
      ["CREATE INDEX idx_reglements_invoice_id ON reglements (invoice_id)"],
    ],
    [
      "the covering payment list index in place of the one on the client",
      "main",
      "37 covering payment list index",
      "",
      ["idx_reglements_client_id_type_payment_method_amount"],
      ["CREATE INDEX idx_reglements_client_id ON reglements (client_id)"],
    ],
    [
      "the widest value indexes",
      "main",
      "38 widest value indexes",
      "",
      [
        "idx_invoices_length_document_number",
        "idx_invoices_abs_total_amount",
        "idx_reglements_abs_amount",
        "idx_reglements_length_notes",
        "idx_sales_orders_length_document_number",
        "idx_clients_length_societe_nom",
      ],
      [],
    ],
    [
      "the order line and allocation indexes",
      "main",
      "39 order line and allocation indexes",
      "",
      ["idx_sales_order_items_sales_order_id", "idx_avance_allocations_avance_reglement_id", "idx_avance_allocations_client_id"],
      [],
    ],
    [
      "the consumable movement indexes in place of the one on the article",
      "consumables",
      `CREATE INDEX IF NOT EXISTS ${CONSUMABLE_MOVEMENTS} ON consumable_stock_movements (product_id, warehouse_id, type, quantity)\n` +
        "DROP INDEX IF EXISTS idx_consumable_stock_movements_product_id\n" +
        CONSUMABLE_TIME_INDEX,
      "CREATE INDEX IF NOT EXISTS idx_consumable_stock_movements_product_id ON consumable_stock_movements (product_id)\n" +
        CONSUMABLE_TIME_INDEX,
      [CONSUMABLE_MOVEMENTS, CONSUMABLE_TIMES],
      ["CREATE INDEX idx_consumable_stock_movements_product_id ON consumable_stock_movements (product_id)"],
    ],
  ])("gives a file stamped by the version before %s", async (_what, file, step, earlier, indexes, replaced) => {
    const home = folder();
    await startOn(home);
    const identity = file === "main" ? MAIN_IDENTITY : CONSUMABLES_IDENTITY;
    const previous = identity.replace(`\n${step}`, earlier === "" ? "" : `\n${earlier}`);
    expect(previous).not.toBe(identity);
    const oldNames = replaced.map((sql) => /^CREATE INDEX (\S+)/.exec(sql)![1]);
    const present = "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN (SELECT value FROM json_each(?)) ORDER BY name";
    const started = await startOn(home, async (main, consumables) => {
      const db = file === "main" ? main : consumables;
      for (const index of indexes) await db.execute(`DROP INDEX ${index}`);
      for (const sql of replaced) await db.execute(sql);
      await writeSchemaStamp(db, previous);
      expect(await db.select(present, [JSON.stringify(indexes)])).toEqual([]);
    });
    expect(started.statements.some((sql) => SCHEMA_WORK.test(sql))).toBe(true);
    const db = file === "main" ? started.main : started.consumables;
    expect(await db.select(present, [JSON.stringify(indexes)])).toEqual([...indexes].sort().map((name) => ({ name })));
    expect(await db.select(present, [JSON.stringify(oldNames)])).toEqual([]);
  }, 60_000);

  it.each<[string, "main" | "consumables", string, string]>([
    ["a dropped column", "main", "ALTER TABLE products DROP COLUMN unite", "SELECT unite FROM products"],
    ["a dropped table", "main", "DROP TABLE warehouses", "SELECT id, name FROM warehouses"],
    [
      "a dropped index",
      "main",
      "DROP INDEX idx_portefeuille_items_recette_id",
      "SELECT id FROM portefeuille_items INDEXED BY idx_portefeuille_items_recette_id WHERE recette_id = 1",
    ],
    ["a dropped consumables column", "consumables", "ALTER TABLE consumable_articles DROP COLUMN unite", "SELECT unite FROM consumable_articles"],
  ])("repairs %s in a file stamped by this version", async (_what, file, edit, check) => {
    const home = folder();
    await startOn(home);
    const edited = await startOn(home, async (main, consumables) => {
      const db = file === "main" ? main : consumables;
      const [{ user_version: stamp }] = await db.select<{ user_version: number }>("PRAGMA user_version");
      expect(stamp).not.toBe(0);
      await db.execute(edit);
      await expect(db.select(check)).rejects.toThrow();
    });
    expect(edited.statements.some((sql) => SCHEMA_WORK.test(sql))).toBe(true);
    const db = file === "main" ? edited.main : edited.consumables;
    await expect(db.select(check)).resolves.toBeDefined();
  }, 60_000);
});
