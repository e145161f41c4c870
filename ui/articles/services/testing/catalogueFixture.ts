// Test set-up for the catalogue services: the stock fixture's reset, plus the tables those
// services read (categories, sales and purchasing lines) and the barcode mode.
import { resetStockData, setSetting, type StockTestEnv } from "./stockFixture";

export async function resetCatalogueData(env: StockTestEnv): Promise<void> {
  for (const sql of [
    "DELETE FROM invoice_items",
    "DELETE FROM invoices",
    // Delivery notes may name a sales order, so they go before the orders.
    "DELETE FROM delivery_note_items",
    "DELETE FROM delivery_notes",
    "DELETE FROM sales_order_items",
    "DELETE FROM sales_orders",
    "DELETE FROM product_categories",
    "DELETE FROM supplier_purchase_order_items",
    "DELETE FROM supplier_purchase_orders",
    "DELETE FROM goods_receipt_items",
    "DELETE FROM goods_receipts",
    "DELETE FROM fournisseurs",
  ]) {
    await env.db.execute(sql, []);
  }
  await resetStockData(env);
  await setSetting(env.db, "barcode_mode", "auto");
}

/** One invoice of a new client with one line naming `productId`. */
export async function addInvoiceLine(env: StockTestEnv, productId: number): Promise<void> {
  const client = await env.db.execute("INSERT INTO clients (societe, nom) VALUES ('Client', '')", []);
  const invoice = await env.db.execute(
    "INSERT INTO invoices (document_number, client_id, date) VALUES (?, ?, '2024-03-01')",
    [`FC-${client.lastInsertId}`, client.lastInsertId],
  );
  await env.db.execute(
    "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (?, ?, 1, 10, 10)",
    [invoice.lastInsertId, productId],
  );
}

/** One supplier purchase order or goods receipt of a new supplier with one line naming `productId`. */
export async function addPurchasingLine(
  env: StockTestEnv,
  kind: "purchase_order" | "goods_receipt",
  productId: number,
): Promise<void> {
  const [documents, items, parent] =
    kind === "purchase_order"
      ? ["supplier_purchase_orders", "supplier_purchase_order_items", "supplier_purchase_order_id"]
      : ["goods_receipts", "goods_receipt_items", "goods_receipt_id"];
  const supplier = await env.db.execute("INSERT INTO fournisseurs (societe) VALUES ('Fournisseur')", []);
  const document = await env.db.execute(
    `INSERT INTO ${documents} (document_number, fournisseur_id, date) VALUES (?, ?, '2024-03-01')`,
    [`${kind}-${supplier.lastInsertId}`, supplier.lastInsertId],
  );
  await env.db.execute(
    `INSERT INTO ${items} (${parent}, product_id, quantity, unit_price, tva_rate, total) VALUES (?, ?, 1, 10, 19, 10)`,
    [document.lastInsertId, productId],
  );
}
