// Goods receipts and supplier invoices book their stock entry by the set: what they book must be what
// a booking line by line books, their bridge calls must not grow with the lines, and a failure after
// the consumables file has committed must leave both files exactly as they were.
import { describe, expect, it } from "vitest";
import { addConsumableMovement, deleteConsumableMovement } from "../../articles/services/consumableLedger";
import { restampMovementDate } from "../../articles/services/movementTimestamp";
import { addStockMovement, deleteStockMovement } from "../../articles/services/stockLedger";
import type { StockGroupLineInput } from "../../articles/services/stockGroups";
import { byLine, callCounter, ledgerFigures, type CallCounts, seedLedgers, type GroupHead } from "../../articles/services/testing/lineByLine";
import { addProduct, injectFailure, resetStockData, type StockTestEnv } from "../../articles/services/testing/stockFixture";
import { createGoodsReceipt, deleteGoodsReceipt, updateGoodsReceipt } from "./goodsReceipts";
import type { SupplierDocumentLine } from "./supplierDocumentLines";
import { createSupplierInvoice, deleteSupplierInvoice, updateSupplierInvoice } from "./supplierInvoices";
import { addSupplier, documentInput, hookPurchasingHost, invoiceInput, invoiceLine, purchasingSnapshot } from "./testing/purchasingFixture";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

// Ids 1 to 6 are consumables (a bare id is read as a consumable first); 11 and 12 are products
// only, 13 a service.
async function seed(mode: "simple" | "advanced"): Promise<void> {
  await seedLedgers(env, mode);
  for (const id of [11, 12]) await addProduct(env.db, `Produit ${id}`, { id });
  await addProduct(env.db, "Pose", { id: 13, isService: true });
}

const product = (id: number, quantity: number): StockGroupLineInput => ({ product_id: id, is_consumable: false, quantity });
const consumable = (id: number, quantity: number): StockGroupLineInput => ({ product_id: id, is_consumable: true, quantity });

// A free line, a service and a zero quantity, which enter no stock, and one article twice.
const LINES = [invoiceLine(11, 2), invoiceLine(1, 3), invoiceLine(-1, 4), invoiceLine(13, 1), invoiceLine(12, 0), invoiceLine(11, 1), invoiceLine(2, 0.5)];
const STOCK = [product(11, 2), consumable(1, 3), product(11, 1), consumable(2, 0.5)];
// Product 11 and consumable 2 gone, consumable 1 changed, product 12 and consumable 3 new.
const EDITED = [invoiceLine(1, 5), invoiceLine(12, 2), invoiceLine(-1, 1), invoiceLine(3, 1)];
const EDITED_STOCK = [consumable(1, 5), product(12, 2), consumable(3, 1)];

interface Group {
  id: number;
  created_at: string;
  notes: string | null;
}
const groupsNow = () => env.db.select<Group>("SELECT id, created_at, notes FROM stock_movement_groups ORDER BY id", []);

// A stray entry of the invoice in each file, outside any group: what an older version left.
async function addStrays(invoiceId: number): Promise<number[]> {
  const stray = { type: "IN" as const, source: "facture_fournisseur", reference_id: invoiceId, quantity: 4, created_at: "2024-05-01T09:00:00" };
  return [
    await addStockMovement({ ...stray, product_id: 12 }, env.db),
    await addConsumableMovement({ ...stray, product_id: 4 }, env.cdb, env.db),
  ];
}

interface Case {
  label: string;
  mode: "simple" | "advanced";
  // Runs the service from the seed; answers what the reference needs: the documents' group rows
  // after each step (their time stamps hold the clock) and the document's id.
  bySet(supplier: number): Promise<{ groups: Group[][]; documentId: number }>;
  byLine(groups: Group[][], documentId: number, warehouse: number | null): Promise<void>;
}

const head = (group: Group, source: string, warehouse: number | null, referenceId: number | null): GroupHead => ({
  id: group.id,
  type: "IN",
  source,
  notes: group.notes,
  created_at: group.created_at,
  warehouse_id: warehouse,
  reference_id: referenceId,
});

const receiptCases = (mode: "simple" | "advanced"): Case[] => [
  {
    label: `${mode} mode, a goods receipt created, edited and edited again to free lines only`,
    mode,
    async bySet(supplier) {
      const id = await createGoodsReceipt(documentInput(supplier, LINES));
      const created = await groupsNow();
      await updateGoodsReceipt(id, documentInput(supplier, EDITED, { document_number: "BR-002", date: "2024-05-14" }));
      const edited = await groupsNow();
      await updateGoodsReceipt(id, documentInput(supplier, [invoiceLine(-1, 2)]));
      return { groups: [created, edited], documentId: id };
    },
    async byLine([[created]], _id, warehouse) {
      const entry = head(created, "bon_reception", warehouse, null);
      await byLine.book(env, entry, STOCK);
      const next = { ...entry, notes: "Bon de réception BR-002", created_at: restampMovementDate(entry.created_at, "2024-05-14") };
      await byLine.edit(env, next, EDITED_STOCK, true, true);
      await byLine.remove(env, entry.id);
    },
  },
  {
    label: `${mode} mode, a goods receipt created and deleted`,
    mode,
    async bySet(supplier) {
      const id = await createGoodsReceipt(documentInput(supplier, LINES));
      const created = await groupsNow();
      await deleteGoodsReceipt(id);
      return { groups: [created], documentId: id };
    },
    async byLine([[created]], _id, warehouse) {
      await byLine.book(env, head(created, "bon_reception", warehouse, null), STOCK);
      await byLine.remove(env, created.id);
    },
  },
];

const invoiceCases = (mode: "simple" | "advanced"): Case[] => [
  {
    label: `${mode} mode, a supplier invoice created, edited over stray entries, edited without stock, and one deleted`,
    mode,
    async bySet(supplier) {
      const id = await createSupplierInvoice(invoiceInput(supplier, LINES));
      const created = await groupsNow();
      await addStrays(id);
      await updateSupplierInvoice(id, invoiceInput(supplier, EDITED, { document_number: "FAC-002", date: "2024-05-14" }));
      const edited = await groupsNow();
      await updateSupplierInvoice(id, invoiceInput(supplier, EDITED, { applyStockMovements: false }));
      await createSupplierInvoice(invoiceInput(supplier, LINES, { document_number: "FAC-003" })).then(deleteSupplierInvoice);
      return { groups: [created, edited], documentId: id };
    },
    async byLine([[created], [edited]], id, warehouse) {
      await byLine.book(env, head(created, "facture_fournisseur", warehouse, id), STOCK);
      const strays = await addStrays(id);
      await byLine.remove(env, created.id);
      await deleteStockMovement(strays[0], env.db);
      await deleteConsumableMovement(strays[1], env.cdb);
      expect(edited.notes).toBe("Mise à jour FAC-001");
      await byLine.book(env, head(edited, "facture_fournisseur", warehouse, id), EDITED_STOCK);
      await byLine.remove(env, edited.id);
    },
  },
];

describe("the stock entry of a supplier document", () => {
  it.each([...receiptCases("advanced"), ...receiptCases("simple"), ...invoiceCases("advanced"), ...invoiceCases("simple")])(
    "books what a line-by-line booking books: $label",
    async ({ mode, bySet, byLine: reference }) => {
      await seed(mode);
      const supplier = await addSupplier(env);
      const { groups, documentId } = await bySet(supplier);
      const written = await ledgerFigures(env);
      await seed(mode);
      // The entry goes to the default warehouse in the advanced mode.
      await reference(groups, documentId, mode === "advanced" ? 1 : null);
      expect(written).toEqual(await ledgerFigures(env));
    },
  );
});

describe("the bridge calls of a supplier document's save", () => {
  // Per file, the calls of each save of a receipt and of an invoice whose lines are half products,
  // half consumables; the edit removes a third of the lines, changes a third and adds as many.
  async function callsOf(count: number): Promise<CallCounts> {
    await resetStockData(env);
    await env.db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'W1')", []);
    await env.db.execute("UPDATE company_settings SET value = '1' WHERE key = 'number_of_warehouses'", []);
    const series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)";
    await env.db.execute(`${series} INSERT INTO products (id, name, buy_price, sell_price) SELECT i, 'P' || i, 1, 2 FROM n`, [2 * count]);
    await env.cdb.execute(`${series} INSERT INTO consumable_articles (id, name, buy_price) SELECT 100000 + i, 'C' || i, 1 FROM n`, [2 * count]);
    const supplier = await addSupplier(env);
    const lines = (size: number, from = 1): SupplierDocumentLine[] =>
      Array.from({ length: size }, (_, i) => invoiceLine(i % 2 === 0 ? from + i : 100000 + from + i, 2));
    const first = lines(count);
    const edited = [
      ...first.filter((_line, i) => i % 3 !== 0).map((line, i) => (i % 2 === 0 ? invoiceLine(line.product_id, 5) : line)),
      ...lines(Math.ceil(count / 3), count + 1),
    ];
    const { counted, measure } = callCounter(env);
    const receipt = await measure("receipt: create", (db, cdb) => createGoodsReceipt(documentInput(supplier, first), db, cdb));
    await measure("receipt: edit", (db, cdb) => updateGoodsReceipt(receipt, documentInput(supplier, edited, { date: "2024-05-12" }), db, cdb));
    await measure("receipt: delete", (db, cdb) => deleteGoodsReceipt(receipt, db, cdb));
    const invoice = await measure("invoice: create", (db, cdb) => createSupplierInvoice(invoiceInput(supplier, first), undefined, db, cdb));
    await measure("invoice: edit", (db, cdb) => updateSupplierInvoice(invoice, invoiceInput(supplier, edited), db, cdb));
    await measure("invoice: delete", (db, cdb) => deleteSupplierInvoice(invoice, db, cdb));
    return counted;
  }

  it("do not grow with its lines, in either file", async () => {
    const few = await callsOf(10);
    expect(await callsOf(300)).toEqual(few);
  });
});

describe("a failure after a supplier document's stock entry was written", () => {
  type Save = (supplier: number, documentId: number) => Promise<unknown>;
  // Each save fails at a statement of its own after the consumables file committed its part of the
  // stock entry; the document made beforehand (a receipt, or an invoice with stray entries) has
  // lines in both files.
  const failures: [string, "receipt" | "invoice", string, "INSERT" | "UPDATE" | "DELETE", Save][] = [
    ["a receipt's creation, at its link to the entry", "receipt", "goods_receipts", "UPDATE", (s) => createGoodsReceipt(documentInput(s, LINES))],
    ["a receipt's edit, at its header", "receipt", "goods_receipts", "UPDATE", (s, id) => updateGoodsReceipt(id, documentInput(s, EDITED, { date: "2024-05-14" }))],
    ["a receipt's edit, at its lines", "receipt", "goods_receipt_items", "INSERT", (s, id) => updateGoodsReceipt(id, documentInput(s, EDITED))],
    ["a receipt's deletion, at its row", "receipt", "goods_receipts", "DELETE", (_s, id) => deleteGoodsReceipt(id)],
    ["an invoice's creation, at its link to the entry", "invoice", "stock_movement_groups", "UPDATE", (s) => createSupplierInvoice(invoiceInput(s, LINES))],
    ["an invoice's edit, at its header", "invoice", "supplier_invoices", "UPDATE", (s, id) => updateSupplierInvoice(id, invoiceInput(s, EDITED))],
    ["an invoice's edit, at its new entry's link", "invoice", "stock_movement_groups", "UPDATE", (s, id) => updateSupplierInvoice(id, invoiceInput(s, EDITED))],
    ["an invoice's deletion, at its row", "invoice", "supplier_invoices", "DELETE", (_s, id) => deleteSupplierInvoice(id)],
  ];

  it.each(failures)("%s leaves both files as they were", async (_label, kind, table, event, save) => {
    await seed("advanced");
    const supplier = await addSupplier(env);
    const documentId =
      kind === "receipt"
        ? await createGoodsReceipt(documentInput(supplier, LINES))
        : await createSupplierInvoice(invoiceInput(supplier, LINES));
    if (kind === "invoice") await addStrays(documentId);
    const before = await purchasingSnapshot(env);
    await injectFailure(env.db, table, event, "1");
    await expect(save(supplier, documentId)).rejects.toThrow("injected failure");
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});
