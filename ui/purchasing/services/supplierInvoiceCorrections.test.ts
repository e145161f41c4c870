// Corrections of a supplier invoice and every figure a user then reads for it: the invoices page's
// row (total, paid, rest, status) and its sums for the supplier, the purchases by supplier, the
// goods receipt's state and the article's stock. After each correction, accepted or refused, the
// figures must agree with one another.
import { listedRows } from "../../data/testing/listedRows";
import { describe, expect, it } from "vitest";
import { addProduct, stockOf, type StockTestEnv } from "../../articles/services/testing/stockFixture";
import { getPurchasesBySupplier } from "../../reports/services/statisticsQueries";
import { paySupplierInvoice } from "../../treasury/expenses/supplierInvoicePayments";
import { GOODS_RECEIPT_INVOICING, prepareInvoiceFromGoodsReceipts } from "./goodsReceiptInvoicing";
import { createGoodsReceipt, listGoodsReceipts } from "./goodsReceipts";
import type { SupplierDocumentLine } from "./supplierDocumentLines";
import { supplierInvoiceBalance } from "../../treasury/expenses/supplierInvoiceRest";
import { supplierInvoiceListSource } from "./supplierInvoiceList";
import { createSupplierInvoice, updateSupplierInvoice } from "./supplierInvoices";
import { addSupplier, documentInput, hookPurchasingHost, invoiceInput, invoiceLine, purchasingSnapshot } from "./testing/purchasingFixture";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

const ALL_INVOICES = { search: "", status: "" as const, dateFrom: "", dateTo: "" };
const BUYER = "Fournisseur Achat";
const OTHER = "Autre Fournisseur";

/** Every figure the pages show for the supplier invoices, the two suppliers, the receipts and the article. */
async function figures(product: number) {
  const rows = await listedRows(supplierInvoiceListSource(ALL_INVOICES));
  const invoices = Object.fromEntries(
    rows.map((row) => [
      row.document_number,
      {
        supplier: row.fournisseur_name,
        total: row.total_amount,
        paid: row.paid_amount,
        rest: supplierInvoiceBalance(row),
        status: row.display_status,
      },
    ]),
  );
  const purchases = await getPurchasesBySupplier({ from: "", to: "" });
  const supplier = async (name: string) => {
    const { count, figures: sums } = await supplierInvoiceListSource({ ...ALL_INVOICES, search: name }).summary();
    const bought = purchases.find((row) => row.name === name);
    return { count, ...sums, purchases: { count: bought?.count ?? 0, ttc: bought?.ttc ?? 0 } };
  };
  const receipts = Object.fromEntries(
    (await listedRows(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" }))).map((row) => [
      row.document_number,
      { supplier: row.fournisseur_name, status: row.invoice_status, invoice: row.supplier_invoice_number },
    ]),
  );
  return {
    invoices,
    suppliers: { [BUYER]: await supplier(BUYER), [OTHER]: await supplier(OTHER) },
    receipts,
    stock: await stockOf(env.db, "products", product),
  };
}

type Figures = Awaited<ReturnType<typeof figures>>;

/** What holds after any correction: no negative rest, each receipt under its invoice's supplier, both supplier totals alike. */
function expectAgreement(seen: Figures) {
  for (const invoice of Object.values(seen.invoices)) expect(invoice.rest).toBeGreaterThanOrEqual(0);
  for (const receipt of Object.values(seen.receipts)) {
    if (receipt.invoice) expect(seen.invoices[receipt.invoice].supplier).toBe(receipt.supplier);
  }
  for (const supplier of Object.values(seen.suppliers)) {
    expect(supplier.purchases).toEqual({ count: supplier.count, ttc: supplier.total });
  }
}

describe("a supplier invoice made from a goods receipt, corrected", () => {
  /** Receipt BR-1 of 3 "Vis" from the buyer's supplier, turned into FF-1 unchanged. */
  async function invoicedReceipt() {
    const buyer = await addSupplier(env, BUYER);
    const other = await addSupplier(env, OTHER);
    const product = await addProduct(env.db, "Vis");
    const receipt = await createGoodsReceipt(documentInput(buyer, [invoiceLine(product, 3)], { document_number: "BR-1" }));
    const prefill = await prepareInvoiceFromGoodsReceipts([receipt]);
    const invoiceId = await createSupplierInvoice(
      invoiceInput(buyer, prefill.items, {
        document_number: "FF-1",
        notes: prefill.notes,
        goods_receipt_ids: prefill.goods_receipt_ids,
        applyStockMovements: false,
      }),
      GOODS_RECEIPT_INVOICING,
    );
    return { buyer, other, product, invoiceId, received: prefill.items };
  }

  const untouched = (stock: number) => ({
    invoices: { "FF-1": { supplier: BUYER, total: 35.7, paid: 0, rest: 35.7, status: "unpaid" } },
    suppliers: {
      [BUYER]: { count: 1, total: 35.7, paid: 0, rest: 35.7, purchases: { count: 1, ttc: 35.7 } },
      [OTHER]: { count: 0, total: 0, paid: 0, rest: 0, purchases: { count: 0, ttc: 0 } },
    },
    receipts: { "BR-1": { supplier: BUYER, status: "transforme", invoice: "FF-1" } },
    stock,
  });

  it.each<[string, (product: number, received: SupplierDocumentLine[]) => SupplierDocumentLine[]]>([
    ["another supplier", (_product, received) => received],
    ["another supplier and a new line of 5", (product, received) => [...received, invoiceLine(product, 5)]],
  ])("given %s: refused with the creation's message, nothing written", async (_label, lines) => {
    const { other, product, invoiceId, received } = await invoicedReceipt();
    const before = await purchasingSnapshot(env);
    await expect(
      updateSupplierInvoice(invoiceId, invoiceInput(other, lines(product, received), { document_number: "FF-1", applyStockMovements: true })),
    ).rejects.toThrow("Tous les bons de réception doivent appartenir au fournisseur de la facture.");
    expect(await purchasingSnapshot(env)).toEqual(before);
    const seen = await figures(product);
    expect(seen).toEqual(untouched(3));
    expectAgreement(seen);
  });

  it.each<[string, (product: number, received: SupplierDocumentLine[]) => SupplierDocumentLine[], number, number]>([
    ["a new line of 5", (product, received) => [...received, invoiceLine(product, 5)], 95.2, 8],
    ["its line raised from 3 to 5", (product) => [invoiceLine(product, 5)], 59.5, 5],
    ["a free line and its line lowered to 2", (product) => [invoiceLine(product, 2), invoiceLine(-1, 1)], 35.7, 3],
    ["its line split in 0.1, 0.2 and 2.7", (product) => [0.1, 0.2, 2.7].map((quantity) => invoiceLine(product, quantity)), 35.7, 3],
  ])("given %s, stock asked for: only what the receipt did not enter goes in", async (_label, lines, total, stock) => {
    const { buyer, product, invoiceId, received } = await invoicedReceipt();
    await updateSupplierInvoice(invoiceId, invoiceInput(buyer, lines(product, received), { document_number: "FF-1", applyStockMovements: true }));
    const seen = await figures(product);
    const expected = untouched(stock);
    expected.invoices["FF-1"] = { ...expected.invoices["FF-1"], total, rest: total };
    expected.suppliers[BUYER] = { ...expected.suppliers[BUYER], total, rest: total, purchases: { count: 1, ttc: total } };
    expect(seen).toEqual(expected);
    expectAgreement(seen);

    // Saved again with the receipt's lines alone: the added entry goes, the receipt's stays.
    await updateSupplierInvoice(invoiceId, invoiceInput(buyer, received, { document_number: "FF-1", applyStockMovements: true }));
    expect(await figures(product)).toEqual(untouched(3));
  });

  it("made with a new line, stock asked for: the added units enter, the received ones not twice", async () => {
    const buyer = await addSupplier(env, BUYER);
    await addSupplier(env, OTHER);
    const product = await addProduct(env.db, "Vis");
    const receipt = await createGoodsReceipt(documentInput(buyer, [invoiceLine(product, 3)], { document_number: "BR-1" }));
    const prefill = await prepareInvoiceFromGoodsReceipts([receipt]);
    await createSupplierInvoice(
      invoiceInput(buyer, [...prefill.items, invoiceLine(product, 5)], {
        document_number: "FF-1",
        goods_receipt_ids: prefill.goods_receipt_ids,
        applyStockMovements: true,
      }),
      GOODS_RECEIPT_INVOICING,
    );
    const seen = await figures(product);
    expect(seen.stock).toBe(8);
    expect(seen.receipts["BR-1"]).toEqual({ supplier: BUYER, status: "transforme", invoice: "FF-1" });
    expectAgreement(seen);
  });
});

describe("a paid supplier invoice, corrected", () => {
  /** FF-A of 50 "Vis" (595.000, in stock), paid 200 in cash and 150 by cheque; FF-B of 119.000 unpaid, same supplier. */
  async function paidInvoice() {
    const buyer = await addSupplier(env, BUYER);
    await addSupplier(env, OTHER);
    const product = await addProduct(env.db, "Vis");
    const account = (
      await env.db.execute(
        "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type) VALUES ('Compte', 'BIAT', '0001', 'Velmora', 'associe')",
        [],
      )
    ).lastInsertId;
    const invoiceId = await createSupplierInvoice(invoiceInput(buyer, [invoiceLine(product, 50)], { document_number: "FF-A" }));
    await createSupplierInvoice(invoiceInput(buyer, [invoiceLine(-1, 10)], { document_number: "FF-B", applyStockMovements: false }));
    const pay = { supplier_invoice_id: invoiceId, payment_date: "2024-05-12" };
    await paySupplierInvoice({ ...pay, amount: 200, type_reglement: "cash" });
    await paySupplierInvoice({
      ...pay,
      amount: 150,
      type_reglement: "check",
      banque: "BIAT",
      reference: "CH-1",
      echeance: "2024-06-12",
      bank_account_id: account,
    });
    return { buyer, product, invoiceId };
  }

  it("edited below what is paid: refused naming the invoice and both amounts, nothing written", async () => {
    const { buyer, product, invoiceId } = await paidInvoice();
    const before = await purchasingSnapshot(env);
    await expect(
      updateSupplierInvoice(invoiceId, invoiceInput(buyer, [invoiceLine(product, 20)], { document_number: "FF-A" })),
    ).rejects.toThrow(
      "Modification refusée : la facture fournisseur FF-A passerait à 238.000 TND, en dessous des 350.000 TND déjà payés.",
    );
    expect(await purchasingSnapshot(env)).toEqual(before);
    const seen = await figures(product);
    expect(seen.invoices).toEqual({
      "FF-A": { supplier: BUYER, total: 595, paid: 350, rest: 245, status: "partially_paid" },
      "FF-B": { supplier: BUYER, total: 119, paid: 0, rest: 119, status: "unpaid" },
    });
    expect(seen.suppliers[BUYER]).toEqual({ count: 2, total: 714, paid: 350, rest: 364, purchases: { count: 2, ttc: 714 } });
    expect(seen.stock).toBe(50);
    expectAgreement(seen);
  });

  it.each<[string, number, SupplierDocumentLine[], number, number, string]>([
    ["to what is paid", 29, [untaxedLine(4.9)], 350, 0, "paid"],
    ["above what is paid", 30, [], 357, 7, "partially_paid"],
  ])("edited %s: accepted, the rest and the stock follow", async (_label, quantity, others, total, rest, status) => {
    const { buyer, product, invoiceId } = await paidInvoice();
    await updateSupplierInvoice(invoiceId, invoiceInput(buyer, [invoiceLine(product, quantity), ...others], { document_number: "FF-A" }));
    const seen = await figures(product);
    expect(seen.invoices["FF-A"]).toEqual({ supplier: BUYER, total, paid: 350, rest, status });
    expect(seen.suppliers[BUYER]).toMatchObject({ count: 2, total: total + 119, paid: 350, rest: rest + 119 });
    expect(seen.stock).toBe(quantity);
    expectAgreement(seen);
  });
});

/** A free line without VAT. */
function untaxedLine(amount: number): SupplierDocumentLine {
  return { ...invoiceLine(-1, 1, amount), tva_rate: 0, tva_amount: 0 };
}
