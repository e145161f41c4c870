import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import type { Executor } from "../data/database";
import { getConsumablesDatabase } from "../data/handles";
import { initDatabase } from "../data/init";
import { loadPrintDocument } from "./loadPrintDocument";
import type { PrintDocumentKind } from "./printDocument";
import { sanitizeFileName, stripDocumentPrefix } from "./printHelpers";

let host: TestHost;
let db: Executor;
let cdb: Executor;

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
  cdb = getConsumablesDatabase();
});
afterAll(() => host.stop());

// Children before parents; the two links between invoices and delivery notes are cut first.
beforeEach(async () => {
  await cdb.execute("DELETE FROM consumable_stock_movements");
  await cdb.execute("DELETE FROM consumable_articles");
  for (const sql of [
    "UPDATE invoices SET delivery_note_id = NULL",
    "UPDATE delivery_notes SET invoice_id = NULL",
    "DELETE FROM reglements",
    "DELETE FROM credit_note_items",
    "DELETE FROM credit_notes",
    "DELETE FROM delivery_note_items",
    "DELETE FROM delivery_notes",
    "DELETE FROM invoice_items",
    "DELETE FROM invoices",
    "DELETE FROM sales_order_items",
    "DELETE FROM sales_orders",
    "DELETE FROM quotation_items",
    "DELETE FROM quotations",
    "DELETE FROM supplier_invoice_items",
    "DELETE FROM supplier_invoices",
    "DELETE FROM goods_receipt_items",
    "DELETE FROM goods_receipts",
    "DELETE FROM fournisseurs",
    "DELETE FROM stock_movements",
    "DELETE FROM stock_movement_groups",
    "DELETE FROM warehouses",
    "DELETE FROM clients",
    "DELETE FROM products",
    "UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'",
  ]) {
    await db.execute(sql);
  }
});

const run = (sql: string, params: unknown[] = []) => db.execute(sql, params);

// A client whose id (9) differs from every document id below, with some fields left null.
async function seedClient(): Promise<void> {
  await run(
    "INSERT INTO clients (id, societe, nom, ville, pays, num_tel, email, identifiant) " +
      "VALUES (9, 'Sté Nour', 'Ali', 'Sfax', NULL, '71000000', NULL, 'MF-1')",
  );
}

async function seedProduct(id: number, name: string, barcode: string | null, sellPrice: number | null) {
  await run("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (?, ?, ?, 1, ?)", [
    id,
    name,
    barcode,
    sellPrice,
  ]);
}

const expectedClient = {
  id: 9,
  societe: "Sté Nour",
  nom: "Ali",
  ville: "Sfax",
  pays: null,
  num_tel: "71000000",
  email: null,
  identifiant: "MF-1",
};

describe("loadPrintDocument: sales documents", () => {
  it("reads a quotation's own number, date and lines, with its client's fields as stored", async () => {
    await seedClient();
    await seedProduct(1, "Vis", "VIS-1", 2);
    await seedProduct(2, "Clou", null, 1);
    // Quotation 9 has the client's id: with unaliased joins the client would take its place.
    await run("INSERT INTO quotations (id, document_number, client_id, date) VALUES (3, 'DEV-00003', 9, '2024-02-01')");
    await run("INSERT INTO quotations (id, document_number, client_id, date) VALUES (9, 'DEV-00009', 9, '2024-02-09')");
    await run(
      "INSERT INTO quotation_items (quotation_id, product_id, quantity, unit_price, total, tva_rate, remise) " +
        "VALUES (3, 1, 3, 10.1, 30.3, 19, 0), (3, 2, 1, 3.333, 3.333, 7, 10), (9, 1, 1, 1, 1, 0, 0)",
    );

    const doc = await loadPrintDocument("devis", 3);
    expect(doc).toEqual({
      title: "Devis",
      document_number: "DEV-00003",
      date: "2024-02-01",
      client: expectedClient,
      lines: [
        { code: "VIS-1", designation: "Vis", quantity: 3, unit_price: 10.1, total: 30.3, tva_rate: 19, remise: 0 },
        { code: "2", designation: "Clou", quantity: 1, unit_price: 3.333, total: 3.333, tva_rate: 7, remise: 10 },
      ],
      // 5.757 + 0.23331 rounded once
      total_ht: 33.633,
      tva_amount: 5.99,
      total_ttc: 39.623,
    });
  });

  it("gives a sales order its delivery date, or null", async () => {
    await seedClient();
    await run(
      "INSERT INTO sales_orders (id, document_number, client_id, date, delivery_date) VALUES " +
        "(4, 'BC-00004', 9, '2024-02-01', '2024-02-20'), (5, 'BC-00005', 9, '2024-02-02', NULL)",
    );
    expect(await loadPrintDocument("bon-commande", 4)).toMatchObject({
      title: "Bon de commande",
      delivery_date: "2024-02-20",
      lines: [],
      total_ht: 0,
      tva_amount: 0,
      total_ttc: 0,
    });
    expect((await loadPrintDocument("bon-commande", 5)).delivery_date).toBeNull();
  });

  it("fills a delivery note's missing price and rate from its invoice, then its order, then the article", async () => {
    await seedClient();
    await seedProduct(1, "Vis", null, 10); // no barcode: an empty code on a delivery note
    await seedProduct(2, "Clou", "CL-2", 7);
    await seedProduct(3, "Colle", "CO-3", 5);
    await run("INSERT INTO sales_orders (id, document_number, client_id, date) VALUES (20, 'BC-00020', 9, '2024-03-01')");
    await run(
      "INSERT INTO sales_order_items (id, sales_order_id, product_id, quantity, unit_price, total, tva_rate, remise) " +
        "VALUES (1, 20, 1, 1, 11, 11, 7, 0), (2, 20, 3, 1, 8.25, 8.25, 10, 0)",
    );
    await run("INSERT INTO invoices (id, document_number, client_id, date) VALUES (30, 'FC-00030', 9, '2024-03-02')");
    // Two invoice lines of the same article: the one with the lower id supplies the fallback.
    await run(
      "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total, tva_rate, remise) " +
        "VALUES (8, 30, 1, 1, 99, 99, 0, 50), (5, 30, 1, 1, 12.5, 12.5, 19, 0)",
    );
    await run(
      "INSERT INTO delivery_notes (id, document_number, client_id, date, sales_order_id, invoice_id) " +
        "VALUES (40, 'BL-00040', 9, '2024-03-03', 20, 30)",
    );
    await run(
      "INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity, unit_price, tva_rate, remise) VALUES " +
        "(40, 1, 2, NULL, NULL, 0), (40, 3, 4, NULL, NULL, 25), (40, 2, 3, NULL, NULL, 150), (40, 2, 1, 6, 7, 0)",
    );

    const doc = await loadPrintDocument("bon-livraison", 40);
    expect(doc.title).toBe("Bon de livraison");
    expect(doc.client).toEqual(expectedClient);
    expect(doc.lines).toEqual([
      { code: "", designation: "Vis", quantity: 2, unit_price: 12.5, total: 25, tva_rate: 19, remise: 0 },
      { code: "CO-3", designation: "Colle", quantity: 4, unit_price: 8.25, total: 24.75, tva_rate: 10, remise: 25 },
      { code: "CL-2", designation: "Clou", quantity: 3, unit_price: 7, total: 0, tva_rate: 19, remise: 100 },
      { code: "CL-2", designation: "Clou", quantity: 1, unit_price: 6, total: 6, tva_rate: 7, remise: 0 },
    ]);
    // 4.75 + 2.475 + 0 + 0.42
    expect(doc).toMatchObject({ total_ht: 55.75, tva_amount: 7.645, total_ttc: 63.395 });
  });

  it("falls back to the article's price and a rate of 19 for a note with neither order nor invoice", async () => {
    await seedClient();
    await seedProduct(1, "Vis", "V", null);
    await seedProduct(2, "Clou", "C", 4.5);
    await run("INSERT INTO delivery_notes (id, document_number, client_id, date) VALUES (41, 'BL-00041', 9, '2024-03-03')");
    await run(
      "INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity, unit_price, tva_rate) " +
        "VALUES (41, 1, 2, NULL, NULL), (41, 2, 2, NULL, NULL)",
    );
    const doc = await loadPrintDocument("bon-livraison", 41);
    expect(doc.lines.map((l) => [l.unit_price, l.tva_rate, l.total])).toEqual([
      [0, 19, 0],
      [4.5, 19, 9],
    ]);
  });

  it("prints an invoice's stored totals and lists each of its delivery notes once, by note id", async () => {
    await seedClient();
    await seedProduct(1, "Vis", null, 10);
    await run(
      "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) " +
        "VALUES (30, 'FC-00030', 9, '2024-03-10', 100, 19, 0.6, 119.6)",
    );
    await run(
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (30, 1, 1, 7, 7, 19)",
    );
    await run(
      "INSERT INTO delivery_notes (id, document_number, client_id, date, invoice_id) VALUES " +
        "(52, 'BL-00052', 9, '2024-03-05', 30), (51, 'BL-00051', 9, '2024-03-04', 30), (53, 'BL-00053', 9, '2024-03-06', NULL)",
    );
    await run("UPDATE invoices SET delivery_note_id = 52 WHERE id = 30");

    const doc = await loadPrintDocument("facture-client", 30);
    expect(doc).toMatchObject({
      title: "Facture",
      document_number: "FC-00030",
      date: "2024-03-10",
      origin_number: "BL-00051, BL-00052",
      bl_date: "2024-03-04",
      total_ht: 100,
      tva_amount: 19,
      total_ttc: 119.6,
      timbre_fiscal: 0.6,
    });
    // On an invoice an article without a barcode prints its id.
    expect(doc.lines).toEqual([{ code: "1", designation: "Vis", quantity: 1, unit_price: 7, total: 7, tva_rate: 19, remise: 0 }]);

    await run("INSERT INTO invoices (id, document_number, client_id, date) VALUES (31, 'FC-00031', 9, '2024-03-11')");
    expect(await loadPrintDocument("facture-client", 31)).toMatchObject({ origin_number: null, bl_date: null, timbre_fiscal: 1 });
  });

  it("shows a credit note of 100 with 30 used and 80 refunded as 0 available, under its own number", async () => {
    await seedClient();
    await run("INSERT INTO invoices (id, document_number, client_id, date) VALUES (9, 'FC-00009', 9, '2023-12-31')");
    // The credit note and its invoice share column names (id, document_number, date).
    await run(
      "INSERT INTO credit_notes (id, document_number, client_id, invoice_id, date, amount, subtotal, tva_amount, " +
        "total_amount, used_amount, refunded_amount) VALUES (6, 'FA-00006', 9, 9, '2024-01-15', 100, 84.034, 15.966, 100, 30, 80)",
    );
    expect(await loadPrintDocument("facture-avoir", 6)).toEqual({
      title: "Facture d'Avoir",
      document_number: "FA-00006",
      date: "2024-01-15",
      client: expectedClient,
      lines: [],
      origin_number: "FC-00009",
      total_ht: 84.034,
      tva_amount: 15.966,
      total_ttc: 100,
      avoir_info: { montant_utilise: 30, montant_rembourse: 80, montant_disponible: 0 },
    });

    await run(
      "INSERT INTO credit_notes (id, document_number, client_id, date, amount, total_amount, used_amount) " +
        "VALUES (7, 'FA-00007', 9, '2024-01-16', 50, 50, 12.5)",
    );
    expect(await loadPrintDocument("facture-avoir", 7)).toMatchObject({
      origin_number: null,
      avoir_info: { montant_utilise: 12.5, montant_rembourse: 0, montant_disponible: 37.5 },
    });
  });
});

describe("loadPrintDocument: supplier documents", () => {
  it("names free lines and article lines, and reads the supplier's fields", async () => {
    await seedProduct(5, "Vis", "VIS-5", 2);
    await cdb.execute("INSERT INTO consumable_articles (id, barcode, name, buy_price) VALUES (6, '  ', 'Colle', 1)");
    await run(
      "INSERT INTO fournisseurs (id, societe, contact_person, phone, portable, address, ville, pays, identifiant, email) " +
        "VALUES (4, 'Fourni SA', NULL, '71111111', NULL, 'Rue 1', 'Tunis', NULL, 'MF-9', NULL)",
    );
    await run(
      "INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date, subtotal, tva_amount, total_amount) " +
        "VALUES (2, 'FF-00002', 4, '2024-04-01', 50, 9.5, 59.5)",
    );
    await run(
      "INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total, free_label, remise) " +
        "VALUES (2, -1, 1, 10, 19, 10, '   ', 0), (2, 5, 2, 5, 19, 10, NULL, 0), (2, 6, 1.5, 10, 19, 15, NULL, 0), " +
        "(2, -1, 1, 10, 19, 10, '  Transport  ', 0), (2, 404, 1, 5, 19, 5, NULL, 0)",
    );

    const doc = await loadPrintDocument("facture-fournisseur", 2);
    expect(doc.client).toEqual({
      id: 4,
      societe: "Fourni SA",
      nom: "",
      address: "Rue 1",
      ville: "Tunis",
      pays: "",
      num_tel: "71111111",
      email: "",
      identifiant: "MF-9",
    });
    expect(doc.lines.map((l) => [l.code, l.designation, l.quantity])).toEqual([
      ["", "Article libre", 1],
      ["VIS-5", "Vis", 2],
      ["6", "Colle", 1.5], // a consumable with a blank barcode prints its id
      ["", "Transport", 1],
      ["404", "Article #404", 1],
    ]);
    expect(doc).toMatchObject({ title: "Facture fournisseur", total_ht: 50, tva_amount: 9.5, total_ttc: 59.5 });
  });

  it("reads a goods receipt through its own tables and gives a document without a number a file name", async () => {
    await run("INSERT INTO fournisseurs (id, societe, phone, portable) VALUES (4, 'Fourni SA', '71111111', '98000000')");
    await run(
      "INSERT INTO goods_receipts (id, document_number, fournisseur_id, date, total_amount) VALUES (3, '', 4, '2024-04-02', 12)",
    );
    await run(
      "INSERT INTO goods_receipt_items (goods_receipt_id, product_id, quantity, unit_price, tva_rate, total, free_label) " +
        "VALUES (3, -1, 2, 6, 0, 12, 'Palette')",
    );
    const doc = await loadPrintDocument("bon-reception", 3);
    expect(doc).toMatchObject({ title: "Bon de réception", document_number: "", total_ttc: 12 });
    expect(doc.client.num_tel).toBe("98000000");
    expect(doc.lines).toEqual([{ code: "", designation: "Palette", quantity: 2, unit_price: 6, total: 12, tva_rate: 0, remise: 0 }]);
    expect(stripDocumentPrefix(sanitizeFileName(doc.document_number))).toBe("document");
  });
});

// The statements a load sends through each handle, passed on to the real one.
function countingSelects(executor: Executor): { executor: Executor; selects: () => number } {
  let selects = 0;
  return {
    executor: {
      execute: (sql, params) => executor.execute(sql, params),
      select: (sql, params) => {
        selects += 1;
        return executor.select(sql, params);
      },
      transaction: (fn) => executor.transaction(fn),
    },
    selects: () => selects,
  };
}

describe("loadPrintDocument: a long supplier document", () => {
  it("reads the articles of every line at once, with the same lines as one by one", async () => {
    await run("INSERT INTO fournisseurs (id, societe) VALUES (4, 'Fourni SA')");
    for (let id = 1; id <= 100; id++) await seedProduct(id, `Produit ${id}`, id % 2 === 0 ? `P-${id}` : null, 1);
    for (let id = 101; id <= 200; id++) {
      await cdb.execute("INSERT INTO consumable_articles (id, barcode, name, buy_price) VALUES (?, ?, ?, 1)", [id, id % 2 === 0 ? `C-${id}` : null, `Consommable ${id}`]);
    }
    const expected: [string, string][] = [];
    const values: unknown[] = [];
    for (let at = 0; at < 300; at++) {
      // Products, consumables, a missing article and free lines, in a mixed order.
      const id = at % 3 === 0 ? 1 + (at % 100) : at % 3 === 1 ? 101 + (at % 100) : at % 30 === 2 ? 999 : -1;
      values.push(id);
      if (id === -1) expected.push(["", "Article libre"]);
      else if (id === 999) expected.push(["999", "Article #999"]);
      else if (id <= 100) expected.push([id % 2 === 0 ? `P-${id}` : String(id), `Produit ${id}`]);
      else expected.push([id % 2 === 0 ? `C-${id}` : String(id), `Consommable ${id}`]);
    }
    const load = async (documentId: number, productIds: unknown[]) => {
      await run("INSERT INTO goods_receipts (id, document_number, fournisseur_id, date, total_amount) VALUES (?, ?, 4, '2024-04-02', 0)", [documentId, `BR-${documentId}`]);
      for (const productId of productIds) {
        await run("INSERT INTO goods_receipt_items (goods_receipt_id, product_id, quantity, unit_price, tva_rate, total) VALUES (?, ?, 1, 0, 0, 0)", [documentId, productId]);
      }
      const main = countingSelects(db);
      const consumables = countingSelects(cdb);
      const doc = await loadPrintDocument("bon-reception", documentId, main.executor, consumables.executor);
      return { lines: doc.lines.map((line) => [line.code, line.designation]), selects: [main.selects(), consumables.selects()] };
    };
    const short = await load(1, values.slice(0, 3));
    const long = await load(2, values);
    expect(long.lines).toEqual(expected);
    expect(short.lines).toEqual(expected.slice(0, 3));
    expect(long.selects).toEqual(short.selects);
  });
});

describe("loadPrintDocument: payment receipts", () => {
  it("numbers the receipt from the payment id and lists the order's items before the invoice's", async () => {
    await seedClient();
    await seedProduct(1, "Vis", null, 2);
    await seedProduct(2, "Clou", null, 1);
    await run("INSERT INTO sales_orders (id, document_number, client_id, date) VALUES (7, 'BC-00007', 9, '2023-01-01')");
    await run(
      "INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total) VALUES (7, 1, 4, 2.5, 10)",
    );
    await run("INSERT INTO invoices (id, document_number, client_id, date) VALUES (8, 'FC-00008', 9, '2023-02-02')");
    await run("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (8, 2, 1, 1, 1)");
    await run(
      "INSERT INTO reglements (id, client_id, amount, date, payment_method, notes, invoice_id, sales_order_id, type) " +
        "VALUES (7, 9, 25.5, '2024-05-02', 'check', 'Acompte', 8, 7, 'avance'), " +
        "(123456, 9, 1, '2024-05-03', 'cash', NULL, 8, NULL, 'reglement_facture')",
    );

    expect(await loadPrintDocument("reglement", 7)).toEqual({
      title: "Reçu de paiement",
      document_number: "REG 00007",
      date: "2024-05-02",
      client: expectedClient,
      lines: [],
      total_ht: 0,
      tva_amount: 0,
      total_ttc: 0,
      payment_info: {
        amount: 25.5,
        payment_method: "check",
        invoice_number: "FC-00008",
        order_number: "BC-00007",
        type: "avance",
        notes: "Acompte",
        order_items: [{ product_name: "Vis", quantity: 4, unit_price: 2.5, total: 10 }],
      },
    });
    const other = await loadPrintDocument("reglement", 123456);
    expect(other.document_number).toBe("REG 123456");
    expect(other.payment_info).toMatchObject({
      order_number: null,
      notes: null,
      order_items: [{ product_name: "Clou", quantity: 1, unit_price: 1, total: 1 }],
    });
  });
});

describe("loadPrintDocument: stock documents", () => {
  async function seedGroup(type: "IN" | "OUT", source: string | null) {
    const warehouse = await run("INSERT INTO warehouses (name) VALUES ('Dépôt Sud')");
    await seedProduct(11, "Vis", "", 2);
    await cdb.execute("INSERT INTO consumable_articles (id, barcode, name, buy_price) VALUES (12, 'CO-12', 'Colle', 1)");
    await run(
      "INSERT INTO stock_movement_groups (id, type, source, notes, created_at, doc_number) VALUES (5, ?, ?, 'Inventaire', '2024-06-01 08:00:00', 3)",
      [type, source],
    );
    await run(
      "INSERT INTO stock_movements (product_id, type, quantity, source, warehouse_id, group_id) VALUES (11, ?, 2, ?, ?, 5)",
      [type, source, warehouse.lastInsertId],
    );
    await cdb.execute(
      "INSERT INTO consumable_stock_movements (product_id, type, quantity, source, group_id) VALUES (12, ?, 1.5, ?, 5)",
      [type, source],
    );
  }

  it("titles an exit asked for as an entry by its own type, and shows no warehouse in the simple mode", async () => {
    await seedGroup("OUT", "bon_reception");
    expect(await loadPrintDocument("entree-stock", 5)).toEqual({
      title: "Bon de sortie",
      document_number: "SOR-00003",
      date: "2024-06-01 08:00:00",
      client: {},
      lines: [
        { code: "11", designation: "Vis", quantity: 2, unit_price: 0, total: 0, tva_rate: 0 },
        { code: "CO-12", designation: "Colle", quantity: 1.5, unit_price: 0, total: 0, tva_rate: 0 },
      ],
      total_ht: 0,
      tva_amount: 0,
      total_ttc: 0,
      stock_info: { source_label: "bon_reception", warehouse: null, notes: "Inventaire" },
    });
  });

  it.each<[string | null, string]>([
    ["achat", "Achat"],
    ["manual", "Manuel"],
    ["retour", "Retour"],
    ["sortie_stock", "Sortie stock"],
    [null, ""],
  ])("labels the source %s as %j and shows the warehouse in the advanced mode", async (source, label) => {
    await seedGroup("IN", source);
    await run("UPDATE company_settings SET value = '1' WHERE key = 'number_of_warehouses'");
    const doc = await loadPrintDocument("sortie-stock", 5);
    expect(doc.title).toBe("Bon d'entrée");
    expect(doc.document_number).toBe("ENT-00003");
    expect(doc.stock_info).toEqual({ source_label: label, warehouse: "Dépôt Sud", notes: "Inventaire" });
  });
});

describe("loadPrintDocument: refusals", () => {
  it.each<[PrintDocumentKind, string]>([
    ["devis", "Devis introuvable"],
    ["bon-commande", "Bon de commande introuvable"],
    ["bon-livraison", "Bon de livraison introuvable"],
    ["facture-client", "Facture introuvable"],
    ["facture-avoir", "Facture d'avoir introuvable"],
    ["facture-fournisseur", "Facture fournisseur introuvable"],
    ["bon-commande-fournisseur", "Bon de commande fournisseur introuvable"],
    ["bon-reception", "Bon de réception introuvable"],
    ["reglement", "Règlement introuvable"],
    ["entree-stock", "Mouvement de stock introuvable"],
    ["sortie-stock", "Mouvement de stock introuvable"],
  ])("%s without a record fails with %j", async (kind, message) => {
    await expect(loadPrintDocument(kind, 999)).rejects.toThrow(new Error(message));
  });

  it("refuses a kind outside the eleven", async () => {
    await expect(loadPrintDocument("bon-retour" as PrintDocumentKind, 1)).rejects.toThrow(
      new Error("Type de document non pris en charge: bon-retour"),
    );
  });
});
