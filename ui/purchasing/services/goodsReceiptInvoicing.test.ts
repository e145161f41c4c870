import { describe, expect, it } from "vitest";
import { addProduct, stockOf, type StockTestEnv } from "../../articles/services/testing/stockFixture";
import {
  checkReceiptsForSupplierInvoice,
  GOODS_RECEIPT_INVOICING,
  prepareInvoiceFromGoodsReceipts,
} from "./goodsReceiptInvoicing";
import { createGoodsReceipt, listGoodsReceiptsOfSupplier } from "./goodsReceipts";
import { createSupplierInvoice, deleteSupplierInvoice, type GoodsReceiptInvoicing } from "./supplierInvoices";
import { addSupplier, documentInput, invoiceInput, invoiceLine, purchasingSnapshot, hookPurchasingHost } from "./testing/purchasingFixture";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

/** Receipt A (1 May) and B (2 May) of one supplier, B created first; each holds the product. */
async function twoReceipts() {
  const supplier = await addSupplier(env);
  const product = await addProduct(env.db, "Vis");
  const b = await createGoodsReceipt(documentInput(supplier, [invoiceLine(product, 2), invoiceLine(-1, 1)], { document_number: "B", date: "2024-05-02" }));
  const a = await createGoodsReceipt(documentInput(supplier, [invoiceLine(product, 3)], { document_number: "A", date: "2024-05-01" }));
  return { supplier, product, a, b };
}

const statuses = () =>
  env.db.select<{ id: number; invoice_status: string; supplier_invoice_id: number | null }>(
    "SELECT id, invoice_status, supplier_invoice_id FROM goods_receipts ORDER BY id",
    [],
  );

const saveFrom = async (ids: number[], receipts: GoodsReceiptInvoicing = GOODS_RECEIPT_INVOICING) => {
  const prefill = await prepareInvoiceFromGoodsReceipts(ids);
  return createSupplierInvoice(
    invoiceInput(prefill.fournisseur_id, prefill.items, { notes: prefill.notes, goods_receipt_ids: prefill.goods_receipt_ids }),
    receipts,
  );
};

describe("preparing an invoice from goods receipts", () => {
  it("orders by date then id whatever the ticking order, counts a repeat once, keeps equal articles apart", async () => {
    const { supplier, product, a, b } = await twoReceipts();
    const prefill = await prepareInvoiceFromGoodsReceipts([b, a, b]);
    expect(prefill).toMatchObject({ fournisseur_id: supplier, notes: "Issue des bons de réception : A, B", goods_receipt_ids: [a, b] });
    expect(prefill.items.map((line) => [line.product_id, line.quantity])).toEqual([
      [product, 3],
      [product, 2],
      [-1, 1],
    ]);
  });

  it.each<[string, (ids: { a: number; b: number; supplier: number }) => Promise<number[]>, string]>([
    ["nothing chosen", async () => [], "Sélectionnez au moins un bon de réception."],
    ["a missing receipt", async ({ a }) => [a, 999], "Un bon de réception sélectionné est introuvable."],
    [
      "two suppliers",
      async ({ a }) => [a, await createGoodsReceipt(documentInput(await addSupplier(env, "Autre"), [invoiceLine(-1, 1)]))],
      "Les bons de réception doivent appartenir au même fournisseur.",
    ],
    [
      "a transformed receipt",
      async ({ a, b }) => {
        await env.db.execute("UPDATE goods_receipts SET invoice_status = 'transforme' WHERE id = ?", [b]);
        return [a, b];
      },
      "Un bon de réception sélectionné a déjà été transformé.",
    ],
  ])("refuses %s", async (_label, choose, message) => {
    const ids = await choose(await twoReceipts());
    await expect(prepareInvoiceFromGoodsReceipts(ids)).rejects.toThrow(message);
  });
});

describe("saving the invoice made from receipts", () => {
  it("links the receipts without a stock entry of its own; deleting the invoice offers them again", async () => {
    const { supplier, product, a, b } = await twoReceipts();
    const invoiceId = await saveFrom([a, b]);
    expect(await statuses()).toEqual([
      { id: b, invoice_status: "transforme", supplier_invoice_id: invoiceId },
      { id: a, invoice_status: "transforme", supplier_invoice_id: invoiceId },
    ]);
    expect(await stockOf(env.db, "products", product)).toBe(5);
    expect((await env.db.select("SELECT id FROM stock_movement_groups", [])).length).toBe(2);
    await deleteSupplierInvoice(invoiceId);
    const offered = (await listGoodsReceiptsOfSupplier(supplier)).filter((row) => row.invoice_status === "non_transforme");
    expect(offered.map((row) => row.id).sort()).toEqual([a, b].sort());
    expect(await stockOf(env.db, "products", product)).toBe(5);
  });

  it("takes a receipt stored with an empty status (the check lets it pass, so the marking must take it)", async () => {
    const { a, b } = await twoReceipts();
    await env.db.execute("UPDATE goods_receipts SET invoice_status = '' WHERE id = ?", [a]);
    const invoiceId = await saveFrom([a, b]);
    expect((await statuses()).map((row) => row.supplier_invoice_id)).toEqual([invoiceId, invoiceId]);
  });

  it.each<[string, (ids: { a: number; b: number; supplier: number }) => Promise<[number[], number]>, string]>([
    ["a missing receipt", async ({ a, supplier }) => [[a, 999], supplier], "Un bon de réception sélectionné est introuvable."],
    [
      "another supplier",
      async ({ a }) => [[a], await addSupplier(env, "Autre")],
      "Tous les bons de réception doivent appartenir au fournisseur de la facture.",
    ],
    [
      "a receipt transformed meanwhile",
      async ({ a, b, supplier }) => {
        await env.db.execute("UPDATE goods_receipts SET invoice_status = 'transforme' WHERE id = ?", [b]);
        return [[a, b], supplier];
      },
      "Un bon de réception sélectionné a déjà été transformé en facture fournisseur.",
    ],
  ])("refuses %s and writes nothing", async (_label, choose, message) => {
    const receipts = await twoReceipts();
    const [ids, supplier] = await choose(receipts);
    const before = await purchasingSnapshot(env);
    await expect(
      createSupplierInvoice(invoiceInput(supplier, [invoiceLine(-1, 1)], { goods_receipt_ids: ids }), GOODS_RECEIPT_INVOICING),
    ).rejects.toThrow(message);
    expect(await purchasingSnapshot(env)).toEqual(before);
    await expect(checkReceiptsForSupplierInvoice(ids, supplier)).rejects.toThrow(message);
  });

  it("a receipt taken between the check and the marking fails the save whole", async () => {
    const { supplier, a, b } = await twoReceipts();
    const other = await env.db.execute("INSERT INTO supplier_invoices (document_number, fournisseur_id, date) VALUES ('AUTRE', ?, '2024-05-03')", [
      supplier,
    ]);
    const before = await purchasingSnapshot(env);
    const racing: GoodsReceiptInvoicing = {
      check: async (ids, supplierId, tx) => {
        await GOODS_RECEIPT_INVOICING.check(ids, supplierId, tx);
        await tx.execute("UPDATE goods_receipts SET invoice_status = 'transforme', supplier_invoice_id = ? WHERE id = ?", [
          other.lastInsertId,
          b,
        ]);
      },
      mark: GOODS_RECEIPT_INVOICING.mark,
    };
    await expect(saveFrom([a, b], racing)).rejects.toThrow("Un bon de réception a déjà été transformé par ailleurs.");
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});
