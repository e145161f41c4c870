// Test set-up for the purchasing services: the stock fixture's host and reset, plus the supplier
// tables, a supplier, an invoice line builder and a snapshot of everything an invoice writes.
import type { StockTestEnv } from "../../../articles/services/testing/stockFixture";
import { resetStockData, stockSnapshot } from "../../../articles/services/testing/stockFixture";
import { computeSupplierDocumentTotals, lineAmounts, type SupplierDocumentLine } from "../../services/supplierDocumentLines";
import type { SupplierInvoiceInput } from "../../services/supplierInvoices";

export async function resetPurchasingData(env: StockTestEnv): Promise<void> {
  for (const sql of [
    "DELETE FROM depenses",
    "DELETE FROM supplier_invoice_items",
    "DELETE FROM goods_receipt_items",
    "DELETE FROM goods_receipts",
    "DELETE FROM supplier_invoices",
    "DELETE FROM fournisseurs",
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

export async function purchasingSnapshot(env: StockTestEnv): Promise<unknown> {
  return {
    stock: await stockSnapshot(env),
    invoices: await env.db.select("SELECT * FROM supplier_invoices ORDER BY id", []),
    items: await env.db.select("SELECT * FROM supplier_invoice_items ORDER BY id", []),
    receipts: await env.db.select("SELECT * FROM goods_receipts ORDER BY id", []),
    expenses: await env.db.select("SELECT id, supplier_invoice_id FROM depenses ORDER BY id", []),
  };
}
