// Test set-up for the catalogue services: the stock fixture's reset, plus the tables those
// services read (categories, document lines, sales orders) and the barcode mode.
import { resetStockData, setSetting, type StockTestEnv } from "./stockFixture";

export async function resetCatalogueData(env: StockTestEnv): Promise<void> {
  for (const sql of [
    "DELETE FROM invoice_items",
    "DELETE FROM invoices",
    "DELETE FROM sales_order_items",
    "DELETE FROM sales_orders",
    "DELETE FROM product_categories",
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
