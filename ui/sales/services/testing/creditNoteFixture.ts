// Set-up for the credit-note tests: the treasury's real host (emptied before each test), with stock,
// articles and delivery notes emptied too, the credit-note hooks installed as at start, and a
// writer of one invoice with its lines in plain SQL.
import { afterEach, beforeEach } from "vitest";
import { addStockMovement } from "../../../articles/services/stockLedger";
import type { Executor } from "../../../data/database";
import { db, withTreasuryHost } from "../../../treasury/testing/fixture";
import { installCreditNoteHooks } from "../creditNoteRefunds";
import { createDeliveryNote } from "../deliveryNotes";

export { db };

export function withCreditNoteHost(): void {
  withTreasuryHost();
  installCreditNoteHooks();
  // After the treasury reset, which removed the invoices and credit notes with their lines.
  beforeEach(async () => {
    await db.execute("DELETE FROM stock_movements");
    await db.execute("DELETE FROM products");
    await db.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'");
  });
  // The delivery notes of delivered invoices name their client and articles: gone before the next
  // reset removes those.
  afterEach(async () => {
    await db.transaction(async (tx) => {
      await tx.execute("UPDATE invoices SET delivery_note_id = NULL");
      await tx.execute("DELETE FROM delivery_note_items");
      await tx.execute("DELETE FROM delivery_notes");
    });
  });
}

export async function addArticle(executor: Executor, name: string, isService = false): Promise<number> {
  return (
    await executor.execute("INSERT INTO products (name, buy_price, sell_price, is_service) VALUES (?, 1, 2, ?)", [
      name,
      isService ? 1 : 0,
    ])
  ).lastInsertId;
}

export interface SeedLine {
  productId: number;
  quantity: number;
  unitPrice: number;
  tvaRate?: number;
  remise?: number;
}

// An invoice of `clientId` with the given lines; its total is that of the lines at the given rates
// plus the 1.000 stamp. Answers the invoice id and its line ids in order. Typed line by line, it
// moved no stock, so nothing of it can come back into stock; `delivered`: its goods first entered
// the stock, then left it with a delivery note that the invoice bills, so the stock reads as
// before and its credit notes can take them back.
export async function addInvoiceWithLines(
  executor: Executor,
  clientId: number,
  number: string,
  lines: SeedLine[],
  options: { delivered?: boolean } = {},
): Promise<{ invoiceId: number; lineIds: number[] }> {
  let subtotal = 0;
  let tva = 0;
  for (const line of lines) {
    const total = line.quantity * line.unitPrice * (1 - (line.remise ?? 0) / 100);
    subtotal += total;
    tva += (total * (line.tvaRate ?? 19)) / 100;
  }
  const total = Number((subtotal + tva + 1).toFixed(3));
  const invoiceId = (
    await executor.execute(
      "INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, total_amount) VALUES (?, ?, '2024-03-01', ?, ?, ?)",
      [number, clientId, subtotal, tva, total],
    )
  ).lastInsertId;
  const lineIds: number[] = [];
  for (const line of lines) {
    const result = await executor.execute(
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate, remise) VALUES (?, ?, ?, ?, ?, ?, ?)",
      [
        invoiceId,
        line.productId,
        line.quantity,
        line.unitPrice,
        line.quantity * line.unitPrice * (1 - (line.remise ?? 0) / 100),
        line.tvaRate ?? 19,
        line.remise ?? 0,
      ],
    );
    lineIds.push(result.lastInsertId);
  }
  if (options.delivered) await deliverFor(executor, clientId, invoiceId, lines);
  return { invoiceId, lineIds };
}

async function deliverFor(executor: Executor, clientId: number, invoiceId: number, lines: SeedLine[]): Promise<void> {
  for (const line of lines) {
    const [article] = await executor.select<{ is_service: number }>("SELECT is_service FROM products WHERE id = ?", [line.productId]);
    if (Number(article?.is_service) === 1) continue;
    await addStockMovement({ product_id: line.productId, type: "IN", quantity: Math.floor(line.quantity), source: "manual" }, executor);
  }
  const noteId = await createDeliveryNote(
    clientId,
    lines.map((line) => ({ product_id: line.productId, quantity: line.quantity, unit_price: line.unitPrice, tva_rate: line.tvaRate ?? 19, remise: line.remise })),
    {},
    executor,
  );
  await executor.execute("UPDATE delivery_notes SET invoice_id = ? WHERE id = ?", [invoiceId, noteId]);
}

export async function stockOf(executor: Executor, productId: number): Promise<number> {
  const [row] = await executor.select<{ stock: number }>("SELECT stock FROM products WHERE id = ?", [productId]);
  return Number(row?.stock);
}
