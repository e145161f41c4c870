// An old main file, built from the descriptions of the shapes older versions stored, brought to
// the current shape at start-up.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { Database } from "../database";
import { freshStart, removeHome } from "../testing/dataLayer";
import { EXPECTED_MAIN_SCHEMA } from "../testing/expectedSchema";
import { dumpDatabase, schemaShapes, type TableShape } from "../testing/snapshot";

const LEGACY_FILE = [
  `CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, barcode TEXT UNIQUE, name TEXT NOT NULL, category TEXT,
     buy_price REAL NOT NULL, sell_price REAL NOT NULL, stock_quantity INTEGER NOT NULL DEFAULT 0,
     is_active INTEGER NOT NULL DEFAULT 1, is_consumable INTEGER DEFAULT 0)`,
  `INSERT INTO products (id, barcode, name, buy_price, sell_price, is_active, is_consumable) VALUES
     (1, 'A-0001', 'Vis', 1, 2, 1, 0), (2, 'C-0001', 'Papier', 3, 0, 1, 1), (3, 'C-0002', 'Encre', 4, 0, 1, 1),
     (7, 'A-0007', 'Ancien', 1, 1, 0, 0), (8, 'X#SUPPR-8', 'Supprimé', 1, 1, 0, NULL), (9, 'A-0009', 'Effacé', 1, 1, 1, 0)`,
  "DELETE FROM products WHERE id = 9",
  `CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
     type TEXT NOT NULL CHECK(type IN ('IN','OUT')), quantity REAL NOT NULL, source TEXT, reference_id INTEGER,
     warehouse_id INTEGER, created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
     FOREIGN KEY (product_id) REFERENCES products(id), FOREIGN KEY (warehouse_id) REFERENCES warehouses(id))`,
  `INSERT INTO stock_movements (id, product_id, type, quantity, source, created_at) VALUES
     (1, 1, 'IN', 10, 'manual', '2024-01-01 08:00:00'), (2, 2, 'IN', 5, 'manual', '2024-01-02 08:00:00'),
     (3, 2, 'OUT', 1, 'manual', '2024-01-03 08:00:00'), (4, 3, 'IN', 4, 'achat', '2024-01-04 08:00:00'),
     (5, 3, 'IN', 2, 'achat', '2024-01-05 08:00:00'), (6, 3, 'OUT', 1, 'manual', '2024-01-06 08:00:00'),
     (7, 1, 'OUT', 3, 'bl', '2024-01-07 08:00:00')`,
  "CREATE TABLE product_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)",
  "INSERT INTO product_categories (name) VALUES ('Quincaillerie')",
  `CREATE TABLE clients (id INTEGER PRIMARY KEY AUTOINCREMENT, societe TEXT NOT NULL, nom TEXT NOT NULL,
     ville TEXT, pays TEXT, num_tel TEXT, email TEXT)`,
  "INSERT INTO clients (id, societe, nom) VALUES (1, 'Société A', ''), (2, '', 'Gérant B')",
  `CREATE TABLE delivery_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, document_number TEXT UNIQUE NOT NULL,
     client_id INTEGER NOT NULL, sales_order_id INTEGER, date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending',
     notes TEXT, finalized_at TEXT, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
     FOREIGN KEY (client_id) REFERENCES clients(id), FOREIGN KEY (sales_order_id) REFERENCES sales_orders(id))`,
  "INSERT INTO delivery_notes (id, document_number, client_id, date) VALUES (1, 'BL-00001', 1, '2024-03-01'), (2, 'BL-00002', 2, '2024-03-01')",
  `CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, document_number TEXT UNIQUE NOT NULL,
     client_id INTEGER NOT NULL, delivery_note_id INTEGER, date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'unpaid',
     subtotal REAL NOT NULL DEFAULT 0, tva_rate REAL NOT NULL DEFAULT 0.19, tva_amount REAL NOT NULL DEFAULT 0,
     timbre_fiscal REAL NOT NULL DEFAULT 1.000, total_amount REAL NOT NULL DEFAULT 0, paid_amount REAL NOT NULL DEFAULT 0,
     notes TEXT, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
     FOREIGN KEY (client_id) REFERENCES clients(id), FOREIGN KEY (delivery_note_id) REFERENCES delivery_notes(id))`,
  `INSERT INTO invoices (id, document_number, client_id, delivery_note_id, date, total_amount) VALUES
     (1, 'FC-00042', 1, 1, '2024-03-02', 100), (2, 'FC-00043', 2, NULL, '2024-03-02', 10)`,
  `CREATE TABLE reglements (id INTEGER PRIMARY KEY AUTOINCREMENT, client_id INTEGER NOT NULL, amount REAL NOT NULL,
     date TEXT NOT NULL, payment_method TEXT NOT NULL, notes TEXT, invoice_id INTEGER REFERENCES invoices(id),
     type TEXT NOT NULL DEFAULT 'reglement_facture', FOREIGN KEY (client_id) REFERENCES clients(id))`,
  `INSERT INTO reglements (id, client_id, amount, date, payment_method, invoice_id, type) VALUES
     (1, 1, 100, '2024-02-01', 'cash', NULL, 'avance'), (2, 1, 50, '2024-03-02', 'check', 1, 'reglement_facture')`,
  `CREATE TABLE avance_allocations (id INTEGER PRIMARY KEY AUTOINCREMENT, avance_reglement_id INTEGER NOT NULL,
     invoice_id INTEGER, amount REAL NOT NULL, date TEXT)`,
  `INSERT INTO avance_allocations (id, avance_reglement_id, invoice_id, amount, date) VALUES
     (1, 1, 1, 30, '2024-03-05'), (2, 1, 1, 12.345, ''), (3, 1, 99, 5, '2024-03-05'), (4, 77, 2, 4, '2024-03-05')`,
  `CREATE TABLE portefeuille_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
     reglement_id INTEGER NOT NULL REFERENCES reglements(id) ON DELETE CASCADE,
     type TEXT NOT NULL CHECK (type IN ('check', 'traite')), reference TEXT NOT NULL, client_name TEXT NOT NULL,
     amount REAL NOT NULL, payment_date TEXT NOT NULL, due_date TEXT NOT NULL, bank TEXT, ccb TEXT,
     status TEXT NOT NULL DEFAULT 'en_portefeuille', created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)`,
  `INSERT INTO portefeuille_items (id, reglement_id, type, reference, client_name, amount, payment_date, due_date, bank, status) VALUES
     (1, 2, 'check', 'CH-1', 'Société A', 25, '2024-03-02', '2024-04-02', 'BIAT', 'deposé'),
     (2, 2, 'traite', 'TR-1', 'Société A', 25, '2024-03-02', '2024-05-02', NULL, 'rejeté')`,
  "CREATE TABLE fournisseurs (id INTEGER PRIMARY KEY AUTOINCREMENT, societe TEXT NOT NULL, contact_person TEXT, phone TEXT, address TEXT)",
  "INSERT INTO fournisseurs (id, societe) VALUES (1, 'Fournisseur')",
  `CREATE TABLE supplier_invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, document_number TEXT UNIQUE NOT NULL,
     fournisseur_id INTEGER NOT NULL, date TEXT NOT NULL, subtotal REAL NOT NULL DEFAULT 0, tva_rate REAL NOT NULL DEFAULT 0,
     tva_amount REAL NOT NULL DEFAULT 0, total_amount REAL NOT NULL DEFAULT 0, notes TEXT, status TEXT,
     created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY (fournisseur_id) REFERENCES fournisseurs(id))`,
  "INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date, total_amount) VALUES (1, 'F-100', 1, '2024-03-01', 11.9)",
  `CREATE TABLE supplier_invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, supplier_invoice_id INTEGER NOT NULL,
     product_id INTEGER NOT NULL, quantity REAL NOT NULL, unit_price REAL NOT NULL, tva_rate REAL NOT NULL, total REAL NOT NULL,
     FOREIGN KEY (supplier_invoice_id) REFERENCES supplier_invoices(id) ON DELETE CASCADE,
     FOREIGN KEY (product_id) REFERENCES products(id))`,
  "INSERT INTO supplier_invoice_items (id, supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total) VALUES (1, 1, 1, 2, 5, 19, 10)",
  "CREATE TABLE company_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')",
  "INSERT INTO company_settings (key, value) VALUES ('location', 'Rue X, Tunis'), ('tva_rate', '7')",
  `CREATE TABLE depenses (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, compte TEXT NOT NULL, libelle TEXT NOT NULL,
     partie_prenante TEXT, objet TEXT, montant_ttc REAL NOT NULL, valeur_tva REAL NOT NULL DEFAULT 0, banque TEXT,
     type_reglement TEXT NOT NULL, ccb_num TEXT, reference TEXT, echeance TEXT, type_depense TEXT, bank_account_id INTEGER,
     reglement_id INTEGER, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
     FOREIGN KEY (bank_account_id) REFERENCES bank_accounts(id))`,
  `INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES
     ('2024-01-01', 'caisse', ' Loyer ', 500, 'cash'), ('2024-02-01', 'caisse', 'loyer', 500, 'especes'),
     ('2024-02-01', 'banque', 'Électricité', 80, 'check'), ('2024-02-02', 'caisse', '  ', 1, 'cash')`,
];

// Columns compared by name: an old file holds added columns at the end of its tables.
const byName = (shape: TableShape) => ({ ...shape, columns: [...shape.columns].sort() });

describe("start on an old main file", () => {
  let layer: Awaited<ReturnType<typeof freshStart>>;
  let db: Database;
  const warn = vi.spyOn(console, "warn");

  beforeAll(async () => {
    layer = await freshStart();
    // Old files were written table by table; their keys may name tables created later.
    await layer.main.execute("PRAGMA foreign_keys = OFF");
    for (const sql of LEGACY_FILE) await layer.main.execute(sql);
    await layer.main.execute("PRAGMA foreign_keys = ON");
    db = await layer.initDatabase();
  });
  afterAll(async () => {
    await layer.host.stop();
    removeHome(layer.host.home);
  });

  it("reaches the current shape of every table", async () => {
    const shapes = await schemaShapes(db);
    expect(Object.keys(shapes).sort()).toEqual(Object.keys(EXPECTED_MAIN_SCHEMA).sort());
    for (const [table, expected] of Object.entries(EXPECTED_MAIN_SCHEMA)) {
      expect(byName(shapes[table]), table).toEqual(byName(expected));
    }
    expect(warn).toHaveBeenCalledWith("product_categories: legacy schema detected — dropping and recreating with prefix_code column");
  });

  it("keeps every row, id and sequence of the rebuilt tables and fills the new columns", async () => {
    expect(await db.select("SELECT id, barcode, barcode_original, sell_price, stock, is_active, is_consumable FROM products ORDER BY id")).toEqual([
      { id: 1, barcode: "A-0001", barcode_original: null, sell_price: 2, stock: 7, is_active: 1, is_consumable: 0 },
      { id: 7, barcode: "A-0007#SUPPR-7", barcode_original: "A-0007", sell_price: 1, stock: 0, is_active: 0, is_consumable: 0 },
      { id: 8, barcode: "X#SUPPR-8", barcode_original: "X", sell_price: 1, stock: 0, is_active: 0, is_consumable: 0 },
    ]);
    // The sequence still covers the deleted product 9, so its id is not given out again.
    expect(await db.select("SELECT seq FROM sqlite_sequence WHERE name = 'products'")).toEqual([{ seq: 9 }]);

    expect(await db.select("SELECT id, document_number, paid_amount, status FROM supplier_invoices")).toEqual([
      { id: 1, document_number: "F-100", paid_amount: 0, status: "recorded" },
    ]);
    await db.execute("INSERT INTO supplier_invoices (document_number, fournisseur_id, date) VALUES ('F-100', 1, '2024-03-02')");
    expect(await db.select("SELECT id, product_id, total, free_label, remise FROM supplier_invoice_items")).toEqual([
      { id: 1, product_id: 1, total: 10, free_label: null, remise: 0 },
    ]);
    expect(
      await db.select("SELECT id, reglement_id, origin, depense_id, status, reference, bank FROM portefeuille_items ORDER BY id"),
    ).toEqual([
      { id: 1, reglement_id: 2, origin: "client", depense_id: null, status: "en_banque", reference: "CH-1", bank: "BIAT" },
      { id: 2, reglement_id: 2, origin: "client", depense_id: null, status: "impaye", reference: "TR-1", bank: null },
    ]);
    expect(await db.select("SELECT id, invoice_id FROM delivery_notes ORDER BY id")).toEqual([
      { id: 1, invoice_id: 1 },
      { id: 2, invoice_id: null },
    ]);
    expect(await db.select("SELECT type_identifiant, is_resident, is_active FROM fournisseurs")).toEqual([
      { type_identifiant: "1", is_resident: 1, is_active: 1 },
    ]);
    expect(await db.select("SELECT value FROM company_settings WHERE key IN ('location_line_1', 'tva_rate') ORDER BY key")).toEqual([
      { value: "Rue X, Tunis" },
      { value: "7" },
    ]);
    expect((await db.select<{ label: string }>("SELECT label FROM depense_libelles ORDER BY label")).map((r) => r.label.toLowerCase())).toEqual([
      "loyer",
      "électricité",
    ]);
    expect(await db.select("SELECT COUNT(*) AS n FROM product_categories")).toEqual([{ n: 0 }]);
  });

  it("copies the allocations it can place, groups them into one application payment per invoice", async () => {
    expect(await db.select("SELECT avance_reglement_id, application_reglement_id, invoice_id, client_id, amount, date FROM avance_allocations ORDER BY id")).toEqual([
      { avance_reglement_id: 1, application_reglement_id: 3, invoice_id: 1, client_id: 1, amount: 30, date: "2024-03-05" },
      { avance_reglement_id: 1, application_reglement_id: 3, invoice_id: 1, client_id: 1, amount: 12.345, date: "" },
    ]);
    expect(
      await db.select(
        `SELECT id, client_id, invoice_id, type, amount, date, payment_method, destination, client_name_snapshot,
                invoice_suffix, notes, amount_applied FROM reglements ORDER BY id`,
      ),
    ).toEqual([
      expect.objectContaining({ id: 1, type: "avance", amount_applied: 42.345 }),
      expect.objectContaining({ id: 2, type: "reglement_facture", amount_applied: 0 }),
      {
        id: 3,
        client_id: 1,
        invoice_id: 1,
        type: "reglement_facture",
        amount: 42.345,
        date: "2024-03-05",
        payment_method: "avance",
        destination: null,
        client_name_snapshot: "Société A",
        invoice_suffix: "42",
        notes: "Application avance client",
        amount_applied: 0,
      },
    ]);
  });

  it("moves the consumables into their own file under the same ids", async () => {
    const consumables = layer.handles.getConsumablesDatabase();
    expect(await consumables.select("SELECT id, barcode, name, buy_price, stock, is_active FROM consumable_articles ORDER BY id")).toEqual([
      { id: 2, barcode: "C-0001", name: "Papier", buy_price: 3, stock: 4, is_active: 1 },
      { id: 3, barcode: "C-0002", name: "Encre", buy_price: 4, stock: 5, is_active: 1 },
    ]);
    expect(await consumables.select("SELECT id, product_id, type, quantity, source, created_at FROM consumable_stock_movements ORDER BY id")).toEqual([
      { id: 2, product_id: 2, type: "IN", quantity: 5, source: "manual", created_at: "2024-01-02 08:00:00" },
      { id: 3, product_id: 2, type: "OUT", quantity: 1, source: "manual", created_at: "2024-01-03 08:00:00" },
      { id: 4, product_id: 3, type: "IN", quantity: 4, source: "achat", created_at: "2024-01-04 08:00:00" },
      { id: 5, product_id: 3, type: "IN", quantity: 2, source: "achat", created_at: "2024-01-05 08:00:00" },
      { id: 6, product_id: 3, type: "OUT", quantity: 1, source: "manual", created_at: "2024-01-06 08:00:00" },
    ]);
    expect(await db.select("SELECT id FROM stock_movements ORDER BY id")).toEqual([{ id: 1 }, { id: 7 }]);
    // A new consumable takes an id above every article of both files (the products went up to 9).
    expect(await consumables.select("SELECT name, seq FROM sqlite_sequence ORDER BY name")).toEqual([
      { name: "consumable_articles", seq: 9 },
      { name: "consumable_stock_movements", seq: 6 },
    ]);
  });

  it("changes nothing at the next start, and moves nothing more", async () => {
    const consumables = layer.handles.getConsumablesDatabase();
    await db.execute("UPDATE products SET is_consumable = 1 WHERE id = 1");
    const before = [await dumpDatabase(db), await dumpDatabase(consumables)];
    await layer.host.stop();
    layer = await freshStart(layer.host.home);
    db = await layer.initDatabase();
    const after = [await dumpDatabase(db), await dumpDatabase(layer.handles.getConsumablesDatabase())];
    expect(after).toEqual(before);
  });
});
