// Test set-up for the purchasing services: the stock fixture's host and reset (hooked by
// `hookPurchasingHost`), plus the supplier
// tables, a supplier, an invoice line builder, the argument records and a snapshot of everything a
// supplier document writes.
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import type { StockTestEnv } from "../../../articles/services/testing/stockFixture";
import { dropFailureTriggers, resetStockData, startStockHost, stockSnapshot } from "../../../articles/services/testing/stockFixture";
import { assertStockInvariants } from "../../../articles/services/testing/stockInvariants";
import {
  computeSupplierDocumentTotals,
  lineAmounts,
  type SupplierDocumentInput,
  type SupplierDocumentLine,
} from "../../services/supplierDocumentLines";
import type { SupplierInvoiceInput } from "../../services/supplierInvoices";

/**
 * Registers a test file's hooks: one started host for the file, the purchasing data reset before
 * each test and the stock invariants checked after it. `onStarted` receives the host's set-up.
 */
export function hookPurchasingHost(onStarted: (env: StockTestEnv) => void): void {
  let env: StockTestEnv;
  beforeAll(async () => {
    env = await startStockHost();
    onStarted(env);
  });
  afterAll(() => env.host.stop());
  beforeEach(() => resetPurchasingData(env));
  afterEach(() => assertStockInvariants());
}

export async function resetPurchasingData(env: StockTestEnv): Promise<void> {
  // A failure trigger left by the last test would refuse the deletions below.
  await dropFailureTriggers(env.db);
  await dropFailureTriggers(env.cdb);
  for (const sql of [
    // What a supplier invoice's payments book, before the payments themselves.
    "DELETE FROM caisse_movements",
    "DELETE FROM bank_account_movements",
    "DELETE FROM portefeuille_items",
    "DELETE FROM depenses",
    "DELETE FROM supplier_invoice_items",
    "DELETE FROM supplier_purchase_order_items",
    "DELETE FROM supplier_purchase_orders",
    "DELETE FROM goods_receipt_items",
    "DELETE FROM goods_receipts",
    "DELETE FROM supplier_invoices",
    "DELETE FROM fournisseurs",
    "DELETE FROM bank_accounts",
  ]) {
    await env.db.execute(sql, []);
  }
  await resetStockData(env);
}

export async function addSupplier(env: StockTestEnv, societe = "Fournisseur A"): Promise<number> {
  const result = await env.db.execute(
    "INSERT INTO fournisseurs (societe, address, portable, type_identifiant, identifiant) VALUES (?, 'Tunis', '71000000', '1', '1234567A')",
    [societe],
  );
  return result.lastInsertId;
}

/** An article line (or a free line with `productId` -1) at 19 % VAT. */
export function invoiceLine(productId: number, quantity: number, unitPrice = 10): SupplierDocumentLine {
  const amounts = lineAmounts(quantity, unitPrice, 0, 19);
  return {
    product_id: productId,
    product_name: productId === -1 ? "Transport" : `Article ${productId}`,
    ...(productId === -1 ? { free_label: "Transport" } : {}),
    quantity,
    unit_price: unitPrice,
    remise: 0,
    tva_rate: 19,
    ...amounts,
  };
}

export function invoiceInput(
  supplierId: number,
  lines: SupplierDocumentLine[],
  extra: Partial<SupplierInvoiceInput> = {},
): SupplierInvoiceInput {
  return {
    document_number: "FAC-001",
    fournisseur_id: supplierId,
    date: "2024-05-10",
    ...computeSupplierDocumentTotals(lines),
    lines,
    applyStockMovements: true,
    ...extra,
  };
}

/** The argument record of a purchase order or a goods receipt. */
export function documentInput(
  supplierId: number,
  lines: SupplierDocumentLine[],
  extra: Partial<SupplierDocumentInput> = {},
): SupplierDocumentInput {
  return {
    document_number: "BR-001",
    fournisseur_id: supplierId,
    date: "2024-05-10",
    ...computeSupplierDocumentTotals(lines),
    lines,
    ...extra,
  };
}

export async function purchasingSnapshot(env: StockTestEnv): Promise<unknown> {
  return {
    stock: await stockSnapshot(env),
    invoices: await env.db.select("SELECT * FROM supplier_invoices ORDER BY id", []),
    items: await env.db.select("SELECT * FROM supplier_invoice_items ORDER BY id", []),
    receipts: await env.db.select("SELECT * FROM goods_receipts ORDER BY id", []),
    receiptItems: await env.db.select("SELECT * FROM goods_receipt_items ORDER BY id", []),
    orders: await env.db.select("SELECT * FROM supplier_purchase_orders ORDER BY id", []),
    orderItems: await env.db.select("SELECT * FROM supplier_purchase_order_items ORDER BY id", []),
    expenses: await env.db.select("SELECT id, supplier_invoice_id FROM depenses ORDER BY id", []),
  };
}
