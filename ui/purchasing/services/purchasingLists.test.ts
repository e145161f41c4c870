// The purchasing lists read in windows keep the rows, the order and the sums that the pages worked
// out in memory over every row: the same tricky rows run through both rules, criteria by criteria.
import { beforeEach, describe, expect, it } from "vitest";
import type { StockTestEnv } from "../../articles/services/testing/stockFixture";
import { listedRows } from "../../data/testing/listedRows";
import { listGoodsReceipts, type GoodsReceiptInvoiceStatus } from "./goodsReceipts";
import { supplierInvoiceListSource, type SupplierInvoiceFilters } from "./supplierInvoiceList";
import type { SupplierDocumentFilters } from "./supplierDocumentHeader";
import { listSupplierPurchaseOrders, type SupplierPurchaseOrderStatus } from "./supplierPurchaseOrders";
import { addSupplier, hookPurchasingHost } from "./testing/purchasingFixture";
import {
  filterSupplierDocumentRows,
  filterSupplierInvoiceRows,
  sumSupplierInvoiceRows,
  wholeGoodsReceiptList,
  wholeSupplierInvoiceList,
  wholeSupplierPurchaseOrderList,
} from "./testing/purchasingListRules";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

// Names and numbers whose case folds beyond ASCII, wildcards and quotes, dates with a time, equal
// creation times (the id decides), and amounts paid in part, whole, beyond the total or not at all.
const SUPPLIERS = ["SOCIÉTÉ ÉLAN", "société élan", "100% _Bio", "L'Étoile", "İnci Ticaret"];
const DOCUMENTS: [number, string, string, string, number, number, string][] = [
  // supplier, number, date, created_at, total, paid, stored status
  [0, "FF-001", "2024-05-01", "2024-05-01 08:00:00", 100, 0, "recorded"],
  [1, "ff_002", "2024-05-15T09:00:00", "2024-05-01 08:00:00", 250.5, 100.25, "recorded"],
  [2, "FF%003", "2024-05-31 10:00", "2024-06-01 08:00:00", 80, 80, "cancelled"],
  [3, "FF'004", "2024-06-01", "2024-04-01 08:00:00", 12.345, 20, "draft"],
  [4, "ÉLAN-5", "2024-04-30", "2024-06-02 08:00:00", 999999999.999, 0.001, "validated"],
];

beforeEach(async () => {
  const ids = [];
  for (const name of SUPPLIERS) ids.push(await addSupplier(env, name));
  for (const [supplier, number, date, created, total, paid, status] of DOCUMENTS) {
    const values = [number, ids[supplier], date, total, created];
    await env.db.execute(
      "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, paid_amount, status, created_at) VALUES (?, ?, ?, 0, 0, 0, ?, ?, ?, ?)",
      [number, ids[supplier], date, total, paid, status, created],
    );
    await env.db.execute(
      "INSERT INTO supplier_purchase_orders (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, status, created_at) VALUES (?, ?, ?, 0, 0, 0, ?, ?, ?)",
      [number, ids[supplier], date, total, status === "recorded" ? "" : status, created],
    );
    await env.db.execute(
      "INSERT INTO goods_receipts (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, invoice_status, created_at) VALUES (?, ?, ?, 0, 0, 0, ?, ?, ?)",
      [...values.slice(0, 4), paid > 50 ? "transforme" : "", created],
    );
  }
  // An order and a receipt whose supplier is gone: listed, with no name.
  await env.db.execute("PRAGMA foreign_keys = OFF");
  await env.db.execute("INSERT INTO supplier_purchase_orders (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, status, created_at) VALUES ('BC-9', 999, '2024-05-02', 0, 0, 0, 1, 'draft', '2024-05-02')");
  await env.db.execute("INSERT INTO goods_receipts (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, invoice_status, created_at) VALUES ('BR-9', 999, '2024-05-02', 0, 0, 0, 1, 'non_transforme', '2024-05-02')");
  await env.db.execute("PRAGMA foreign_keys = ON");
});

const SEARCHES = ["", "société", "SOCIÉTÉ", "élan", "ÉLAN", "%", "_", "'", "i̇nci", "İNCİ", " élan", "ff-00", "FF", "zzz"];
const DAYS: [string, string][] = [
  ["", ""],
  ["2024-05-01", "2024-05-31"],
  ["2024-05-15", "2024-05-15"],
  ["", "2024-04-30"],
  ["2024-06-01", ""],
];

describe("the supplier invoices list", () => {
  const cases: SupplierInvoiceFilters[] = [
    ...SEARCHES.map((search) => ({ search, status: "" as const, dateFrom: "", dateTo: "" })),
    ...DAYS.map(([dateFrom, dateTo]) => ({ search: "", status: "" as const, dateFrom, dateTo })),
    ...(["paid", "partially_paid", "unpaid"] as const).map((status) => ({ search: "", status, dateFrom: "", dateTo: "" })),
    { search: "ff", status: "unpaid", dateFrom: "2024-05-01", dateTo: "2024-06-01" },
  ];
  it("keeps the rows, the order and the sums of the in-memory rule", async () => {
    const whole = await wholeSupplierInvoiceList();
    for (const filters of cases) {
      const expected = filterSupplierInvoiceRows(whole, filters);
      const source = supplierInvoiceListSource(filters);
      expect((await listedRows(source)).map((row) => row.id), JSON.stringify(filters)).toEqual(expected.map((row) => row.id));
      expect(await source.summary(), JSON.stringify(filters)).toEqual({ count: expected.length, figures: sumSupplierInvoiceRows(expected) });
    }
    expect(await listedRows(supplierInvoiceListSource(cases[0]))).toEqual(whole);
    // The rows that set the columns' widths: a longest number and name, the largest total and paid amount.
    const widest = await supplierInvoiceListSource(cases[0]).widest();
    expect(widest).toHaveLength(4);
    expect(widest.slice(2).map((row) => row.document_number)).toEqual(["ÉLAN-5", "ff_002"]);
  });
});

describe("the purchase orders and goods receipts lists", () => {
  const cases = <S extends string>(statuses: S[]): SupplierDocumentFilters<S>[] => [
    ...SEARCHES.map((search) => ({ search, status: "" as const, dateFrom: "", dateTo: "" })),
    ...DAYS.map(([dateFrom, dateTo]) => ({ search: "", status: "" as const, dateFrom, dateTo })),
    ...statuses.map((status) => ({ search: "", status, dateFrom: "", dateTo: "" })),
  ];
  it("keep the rows and the order of the in-memory rule", async () => {
    const orders = await wholeSupplierPurchaseOrderList();
    for (const filters of cases<SupplierPurchaseOrderStatus>(["validated", "draft", "cancelled"])) {
      const expected = filterSupplierDocumentRows(orders, filters, (row) => row.status);
      expect(await listedRows(listSupplierPurchaseOrders(filters)), JSON.stringify(filters)).toEqual(expected);
      expect((await listSupplierPurchaseOrders(filters).summary()).count).toBe(expected.length);
    }
    const receipts = await wholeGoodsReceiptList();
    for (const filters of cases<GoodsReceiptInvoiceStatus>(["transforme", "non_transforme"])) {
      const expected = filterSupplierDocumentRows(receipts, filters, (row) => row.invoice_status);
      expect(await listedRows(listGoodsReceipts(filters)), JSON.stringify(filters)).toEqual(expected);
      expect((await listGoodsReceipts(filters).summary()).count).toBe(expected.length);
    }
    for (const source of [listSupplierPurchaseOrders(cases([])[0]), listGoodsReceipts(cases([])[0])]) {
      expect((await source.widest()).length).toBe(3);
    }
  });
});
