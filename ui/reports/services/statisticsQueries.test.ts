import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Database } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import {
  buildStatisticsDateFilter,
  getExpensesByLibelle,
  getPurchaseDailyTotals,
  getPurchasesByArticle,
  getPurchasesBySupplier,
  getSalesByArticle,
  getSalesByClient,
  getSalesDailyTotals,
} from "./statisticsQueries";

let host: TestHost;
let main: Database;

beforeAll(async () => {
  host = await startHost();
  await initDatabase();
  main = getDatabase();
});
afterAll(async () => host.stop());

const TABLES = ["depenses", "supplier_invoice_items", "supplier_invoices", "fournisseurs", "invoice_items", "invoices", "clients", "products"];

async function insert(sql: string, params: unknown[]): Promise<number> {
  return (await main.execute(sql, params)).lastInsertId;
}

// Two clients (one named by its nom only), two invoices on one day (one with a time part), one
// later; two expenses labelled alike but for blanks and one lower-cased, one blank label, a
// supplier invoice paid in two instalments and a consumable whose id a product shares.
async function seed() {
  const alpha = await insert("INSERT INTO clients (societe, nom) VALUES ('Alpha', 'Ali')", []);
  const blank = await insert("INSERT INTO clients (societe, nom) VALUES ('  ', 'Mourad')", []);
  const vis = await insert("INSERT INTO products (name, category, buy_price, sell_price) VALUES ('Vis', 'Quincaillerie', 1, 2)", []);
  const invoice = (number: string, client: number, date: string, ht: number, tva: number, ttc: number) =>
    insert(
      "INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) VALUES (?, ?, ?, ?, ?, 1, ?)",
      [number, client, date, ht, tva, ttc],
    );
  const f1 = await invoice("FC-00001", alpha, "2024-03-05 10:30:00", 100, 19, 120);
  await invoice("FC-00002", blank, "2024-03-05", 10, 1.9, 12.9);
  await invoice("FC-00003", alpha, "2024-04-01", 50, 9.5, 60.5);
  await insert("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (?, ?, 4, 25, 100)", [f1, vis]);

  const supplier = await insert("INSERT INTO fournisseurs (societe, contact_person) VALUES ('Fourni', 'Sami')", []);
  const si = await insert(
    "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, subtotal, total_amount) VALUES ('FF-1', ?, '2024-03-02', 200, 238)",
    [supplier],
  );
  await insert("INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total) VALUES (?, ?, 3, 10, 19, 30)", [si, vis]);
  // A consumable sharing a product's id is the consumable's purchase, not the product's.
  const shared = await insert("INSERT INTO products (name, buy_price, sell_price) VALUES ('Produit homonyme', 1, 2)", []);
  await getConsumablesDatabase().execute("INSERT OR REPLACE INTO consumable_articles (id, name, buy_price) VALUES (?, 'Gants', 1)", [shared]);
  await insert("INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total) VALUES (?, ?, 5, 2, 19, 10)", [si, shared]);

  const expense = (date: string, libelle: string, ttc: number, tva?: number) =>
    tva === undefined
      ? insert("INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES (?, 'caisse', ?, ?, 'cash')", [date, libelle, ttc])
      : insert(
          "INSERT INTO depenses (date, compte, libelle, montant_ttc, valeur_tva, type_reglement) VALUES (?, 'caisse', ?, ?, ?, 'cash')",
          [date, libelle, ttc, tva],
        );
  await expense("2024-03-05", "Loyer", 100, 19);
  await expense("2024-03-06", " Loyer ", 50);
  await expense("2024-03-06", "loyer", 10);
  await expense("2024-03-07", "  ", 5);
  // Two instalments of the supplier invoice.
  await expense("2024-03-10", "Fourni FF-1", 100);
  await expense("2024-03-20", "Fourni FF-1", 138);
}

beforeEach(async () => {
  for (const table of TABLES) await main.execute(`DELETE FROM ${table}`);
  await getConsumablesDatabase().execute("DELETE FROM consumable_articles");
  await seed();
});

describe("buildStatisticsDateFilter", () => {
  it.each([
    [{ from: "", to: "" }, "1=1", []],
    [{ from: "   ", to: " " }, "1=1", []],
    [{ from: " 2024-03-01 ", to: "" }, "substr(d, 1, 10) >= ?", ["2024-03-01"]],
    [{ from: "2024-03-01", to: "2024-03-31" }, "substr(d, 1, 10) >= ? AND substr(d, 1, 10) <= ?", ["2024-03-01", "2024-03-31"]],
  ])("%j gives %s", (range, clause, params) => {
    expect(buildStatisticsDateFilter("d", range)).toEqual({ clause, params });
  });
});

describe("statistics loaders", () => {
  it("sums invoices by day with the stamp in TTC, a time part on its day", async () => {
    const march = await getSalesDailyTotals({ from: "2024-03-01", to: "2024-03-31" });
    expect(march.series).toEqual([{ date: "2024-03-05", count: 2, ht: 110, tva: 20.9, ttc: 132.9 }]);
    expect(march).toMatchObject({ count: 2, ht: 110, ttc: 132.9 });
    expect(march.tva).toBeCloseTo(20.9, 9);
    expect((await getSalesDailyTotals({ from: "", to: "" })).count).toBe(3);
  });

  it("breaks sales down by client (a blank societe named by its nom) and by article", async () => {
    const clients = await getSalesByClient({ from: "", to: "" });
    expect(clients.map((row) => [row.name, row.secondary, row.count, row.ttc])).toEqual([
      ["Alpha", "Ali", 2, 180.5],
      ["Mourad", "Mourad", 1, 12.9],
    ]);
    expect(await getSalesByArticle({ from: "2024-03-01", to: "" })).toEqual([
      expect.objectContaining({ name: "Vis", category: "Quincaillerie", qty: 4, ht: 100 }),
    ]);
  });

  it("counts expenses for purchases, supplier invoices apart, and labels trimmed but case kept", async () => {
    const purchases = await getPurchaseDailyTotals({ from: "2024-03-01", to: "2024-03-31" });
    expect(purchases).toMatchObject({ count: 6, ttc: 403, tva: 19, secondaryCount: 1 });
    expect(purchases.ht).toBe(384); // a missing VAT counts as 0: HT = TTC
    const labels = await getExpensesByLibelle({ from: "", to: "" });
    expect(labels.map((row) => [row.name, row.count, row.ttc])).toEqual([
      ["Fourni FF-1", 2, 238],
      ["Loyer", 2, 150],
      ["loyer", 1, 10],
      ["Non spécifié", 1, 5],
    ]);
    expect(labels.every((row) => row.secondary === null)).toBe(true);
  });

  it("breaks purchases down by supplier and by article, a consumable's id left out", async () => {
    expect(await getPurchasesBySupplier({ from: "", to: "" })).toEqual([
      { id: expect.any(Number), name: "Fourni", secondary: "Sami", count: 1, ht: 200, ttc: 238 },
    ]);
    expect((await getPurchasesByArticle({ from: "", to: "" })).map((row) => [row.name, row.qty, row.ht])).toEqual([["Vis", 3, 30]]);
  });

  it("answers empty lists and a zero summary when from is after to", async () => {
    const range = { from: "2024-12-31", to: "2024-01-01" };
    expect(await getSalesDailyTotals(range)).toEqual({ count: 0, ht: 0, tva: 0, ttc: 0, series: [] });
    expect(await getPurchaseDailyTotals(range)).toEqual({ count: 0, ht: 0, tva: 0, ttc: 0, series: [], secondaryCount: 0 });
    for (const loader of [getSalesByClient, getSalesByArticle, getPurchasesBySupplier, getPurchasesByArticle, getExpensesByLibelle]) {
      expect(await loader(range)).toEqual([]);
    }
  });
});
