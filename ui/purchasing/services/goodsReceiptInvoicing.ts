// Goods receipts turned into one supplier invoice. `prepareInvoiceFromGoodsReceipts` checks the
// user's choice and builds the invoice editor's prefill (reads only). At saving, the supplier
// invoice service runs `checkReceiptsForSupplierInvoice` before it writes and
// `markGoodsReceiptsInvoiced` after it inserted the invoice, both in its transaction
// (`GOODS_RECEIPT_INVOICING` hands them over): the marking takes only receipts that are not yet
// transformed, so a receipt is never linked to two invoices, and a shortfall fails the whole save.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { idSlices, placeholders } from "../../articles/services/movementRows";
import type { SupplierDocumentLine } from "./supplierDocumentLines";
import { loadSupplierDocumentItemsOf } from "./supplierDocumentStore";
import { RECEIPTS_OF_ANOTHER_SUPPLIER, type GoodsReceiptInvoicing } from "./supplierInvoices";
import { readGoodsReceiptInvoiceStatus } from "./goodsReceipts";

export interface SupplierInvoicePrefill {
  fournisseur_id: number;
  notes: string;
  goods_receipt_ids: number[];
  items: SupplierDocumentLine[];
}

interface ReceiptHead {
  id: number;
  document_number: string;
  fournisseur_id: number;
  invoice_status: unknown;
  date: string | null;
}

const MISSING = "Un bon de réception sélectionné est introuvable.";

/** The receipts' heads, in the order the database gives them. */
async function readReceiptHeads(ids: number[], db: Executor): Promise<ReceiptHead[]> {
  const rows: ReceiptHead[] = [];
  for (const slice of idSlices(ids)) {
    rows.push(
      ...(await db.select<ReceiptHead>(
        `SELECT id, document_number, fournisseur_id, invoice_status, date FROM goods_receipts WHERE id IN (${placeholders(slice.length)})`,
        slice,
      )),
    );
  }
  return rows;
}

const distinctIds = (ids: readonly number[]) => [...new Set(ids.map(Number))];

/** The prefill of an invoice made from the chosen receipts, in ascending date, then id. */
export async function prepareInvoiceFromGoodsReceipts(
  receiptIds: readonly number[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<SupplierInvoicePrefill> {
  const ids = distinctIds(receiptIds);
  if (ids.length === 0) throw new Error("Sélectionnez au moins un bon de réception.");
  const heads = (await readReceiptHeads(ids, db)).sort((a, b) => {
    const [dayA, dayB] = [String(a.date ?? ""), String(b.date ?? "")];
    return dayA < dayB ? -1 : dayA > dayB ? 1 : Number(a.id) - Number(b.id);
  });
  if (heads.length < ids.length) throw new Error(MISSING);
  if (new Set(heads.map((head) => Number(head.fournisseur_id))).size > 1) {
    throw new Error("Les bons de réception doivent appartenir au même fournisseur.");
  }
  if (heads.some((head) => readGoodsReceiptInvoiceStatus(head.invoice_status) === "transforme")) {
    throw new Error("Un bon de réception sélectionné a déjà été transformé.");
  }
  const items = await loadSupplierDocumentItemsOf(
    "goods_receipt",
    heads.map((head) => head.id),
    db,
    cdb,
  );
  return {
    fournisseur_id: Number(heads[0].fournisseur_id),
    notes: `Issue des bons de réception : ${heads.map((head) => head.document_number).join(", ")}`,
    goods_receipt_ids: heads.map((head) => Number(head.id)),
    items: heads.flatMap((head) => items.get(Number(head.id)) ?? []),
  };
}

/** Refuses missing receipts, receipts of another supplier and transformed ones; the first failing row decides. */
export async function checkReceiptsForSupplierInvoice(
  receiptIds: readonly number[],
  supplierId: number,
  db: Executor = getDatabase(),
): Promise<void> {
  const ids = distinctIds(receiptIds);
  const heads = await readReceiptHeads(ids, db);
  if (heads.length < ids.length) throw new Error(MISSING);
  for (const head of heads) {
    if (Number(head.fournisseur_id) !== Number(supplierId)) {
      throw new Error(RECEIPTS_OF_ANOTHER_SUPPLIER);
    }
    if (head.invoice_status === "transforme") {
      throw new Error("Un bon de réception sélectionné a déjà été transformé en facture fournisseur.");
    }
  }
}

/**
 * Marks the receipts transformed and linked to the invoice. Only a receipt not stored as
 * "transforme" is taken; when fewer than all end up linked, the invoice's receipts are set back and
 * the marking fails.
 */
export async function markGoodsReceiptsInvoiced(
  receiptIds: readonly number[],
  invoiceId: number,
  db: Executor = getDatabase(),
): Promise<void> {
  const ids = distinctIds(receiptIds);
  for (const id of ids) {
    await db.execute(
      "UPDATE goods_receipts SET invoice_status = 'transforme', supplier_invoice_id = ? " +
        "WHERE id = ? AND COALESCE(invoice_status, '') <> 'transforme'",
      [invoiceId, id],
    );
  }
  let linked = 0;
  for (const slice of idSlices(ids)) {
    const [row] = await db.select<{ count: number }>(
      `SELECT COUNT(*) AS count FROM goods_receipts WHERE supplier_invoice_id = ? AND id IN (${placeholders(slice.length)})`,
      [invoiceId, ...slice],
    );
    linked += Number(row?.count ?? 0);
  }
  if (linked < ids.length) {
    await db.execute("UPDATE goods_receipts SET invoice_status = 'non_transforme', supplier_invoice_id = NULL WHERE supplier_invoice_id = ?", [
      invoiceId,
    ]);
    throw new Error("Un bon de réception a déjà été transformé par ailleurs.");
  }
}

/** The receipt steps that `createSupplierInvoice` runs in its transaction. */
export const GOODS_RECEIPT_INVOICING: GoodsReceiptInvoicing = {
  check: (receiptIds, supplierId, tx) => checkReceiptsForSupplierInvoice(receiptIds, supplierId, tx),
  mark: (receiptIds, invoiceId, tx) => markGoodsReceiptsInvoiced(receiptIds, invoiceId, tx),
};
