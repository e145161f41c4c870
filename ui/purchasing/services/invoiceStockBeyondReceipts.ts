// What a supplier invoice made from goods receipts may still enter into stock: its receipts entered
// their own lines when they were saved, so only the quantity of an article that the invoice bills
// beyond what its receipts hold is left to enter. How to use: give the invoice's lines and its
// receipts (the chosen ids at creation, the invoice's id afterwards); an empty answer means nothing
// is left to enter. The answer is in the shape `stockLinesFromDocumentLines` reads.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { idSlices, placeholders } from "../../articles/services/movementRows";
import { isFreeLine, readEntryNumber } from "./supplierDocumentLines";

/** The receipts an invoice is made from: the ids chosen for a new invoice, or those linked to a saved one. */
export type InvoiceReceipts = { receiptIds: readonly number[] } | { invoiceId: number };

export interface ArticleQuantity {
  product_id: number;
  quantity: number;
}

/** Quantities are typed to the thousandth; sums and differences are brought back to it. */
const roundQuantity = (value: number) => Number(value.toFixed(3)) + 0;

function quantitiesByArticle(lines: readonly { product_id: unknown; quantity: unknown }[]): Map<number, number> {
  const byArticle = new Map<number, number>();
  for (const line of lines) {
    const id = readEntryNumber(line.product_id);
    if (isFreeLine({ product_id: id })) continue;
    byArticle.set(id, roundQuantity((byArticle.get(id) ?? 0) + readEntryNumber(line.quantity)));
  }
  return byArticle;
}

async function receivedLines(receipts: InvoiceReceipts, db: Executor): Promise<{ product_id: unknown; quantity: unknown }[]> {
  if ("invoiceId" in receipts) {
    return db.select(
      "SELECT i.product_id, i.quantity FROM goods_receipt_items i JOIN goods_receipts r ON r.id = i.goods_receipt_id " +
        "WHERE r.supplier_invoice_id = ?",
      [receipts.invoiceId],
    );
  }
  const rows: { product_id: unknown; quantity: unknown }[] = [];
  for (const slice of idSlices([...new Set(receipts.receiptIds)])) {
    rows.push(
      ...(await db.select<{ product_id: unknown; quantity: unknown }>(
        `SELECT product_id, quantity FROM goods_receipt_items WHERE goods_receipt_id IN (${placeholders(slice.length)})`,
        slice,
      )),
    );
  }
  return rows;
}

/** Per article, in the order of the invoice's lines, what the invoice bills beyond its receipts. */
export async function quantitiesBeyondReceipts(
  lines: readonly { product_id: number; quantity: unknown }[],
  receipts: InvoiceReceipts,
  db: Executor = getDatabase(),
): Promise<ArticleQuantity[]> {
  const billed = quantitiesByArticle(lines);
  if (billed.size === 0) return [];
  const received = quantitiesByArticle(await receivedLines(receipts, db));
  const beyond: ArticleQuantity[] = [];
  for (const [productId, quantity] of billed) {
    const left = roundQuantity(quantity - (received.get(productId) ?? 0));
    if (left > 0) beyond.push({ product_id: productId, quantity: left });
  }
  return beyond;
}
