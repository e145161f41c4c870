// Storage of supplier document lines, shared by the three supplier documents. How to use: a
// service writes its lines with `insertSupplierDocumentItems` (inside its own transaction, through
// its `tx`) and reads them back for editing with `loadSupplierDocumentItems`, which resolves the
// article names in one query per file. `loadDefaultTvaRate` gives an editor its default VAT rate.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { getArticleNames } from "../../articles/services/consumables";
import { idSlices, placeholders } from "../../articles/services/movementRows";
import { isFreeLine, readEntryNumber, type SupplierDocumentLine } from "./supplierDocumentLines";

/** The item table of each supplier document and the column naming its document. */
export const SUPPLIER_ITEM_TABLES = {
  supplier_invoice: { table: "supplier_invoice_items", parent: "supplier_invoice_id" },
  supplier_purchase_order: { table: "supplier_purchase_order_items", parent: "supplier_purchase_order_id" },
  goods_receipt: { table: "goods_receipt_items", parent: "goods_receipt_id" },
} as const;

export type SupplierDocumentKind = keyof typeof SUPPLIER_ITEM_TABLES;

type StoredLine = Pick<SupplierDocumentLine, "product_id" | "quantity" | "unit_price" | "tva_rate" | "total"> & {
  free_label?: string | null;
  remise?: number | null;
};

/** One item row per line, in the list's order: one statement whatever the number of lines. */
export async function insertSupplierDocumentItems(
  kind: SupplierDocumentKind,
  documentId: number,
  lines: readonly StoredLine[],
  tx: Executor,
): Promise<void> {
  if (lines.length === 0) return;
  const { table, parent } = SUPPLIER_ITEM_TABLES[kind];
  const rows = lines.map((line) => [
    documentId,
    line.product_id,
    line.quantity,
    line.unit_price,
    line.tva_rate,
    line.total,
    line.free_label ?? null,
    line.remise ?? 0,
  ]);
  const fields = rows[0].map((_value, at) => `json_extract(value, '$[${at}]')`).join(", ");
  await tx.execute(
    `INSERT INTO ${table} (${parent}, product_id, quantity, unit_price, tva_rate, total, free_label, remise) ` +
      `SELECT ${fields} FROM json_each(?) ORDER BY key`,
    [JSON.stringify(rows)],
  );
}

interface ItemRow {
  product_id: unknown;
  quantity: unknown;
  unit_price: unknown;
  tva_rate: unknown;
  total: unknown;
  free_label: string | null;
  remise: unknown;
}

/**
 * A document's lines as an editor holds them, in row-id order: free lines show their designation
 * ("Article libre" when it is missing), the others their article's name; the VAT is recomputed.
 */
export async function loadSupplierDocumentItems(
  kind: SupplierDocumentKind,
  documentId: number,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<SupplierDocumentLine[]> {
  return (await loadSupplierDocumentItemsOf(kind, [documentId], db, cdb)).get(documentId) ?? [];
}

/**
 * The lines of several documents of one kind, each document's in row-id order, keyed by document
 * id (a document without lines is absent); the article names are resolved once for all of them.
 */
export async function loadSupplierDocumentItemsOf(
  kind: SupplierDocumentKind,
  documentIds: readonly number[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<Map<number, SupplierDocumentLine[]>> {
  const { table, parent } = SUPPLIER_ITEM_TABLES[kind];
  const rows: (ItemRow & { document_id: number })[] = [];
  for (const slice of idSlices([...new Set(documentIds)])) {
    rows.push(
      ...(await db.select<ItemRow & { document_id: number }>(
        `SELECT ${parent} AS document_id, product_id, quantity, unit_price, tva_rate, total, free_label, remise FROM ${table} ` +
          `WHERE ${parent} IN (${placeholders(slice.length)}) ORDER BY id ASC`,
        slice,
      )),
    );
  }
  const articleIds = rows.map((row) => readEntryNumber(row.product_id)).filter((id) => id !== -1);
  const names = articleIds.length > 0 ? await getArticleNames(articleIds, db, cdb) : new Map<number, string>();
  const byDocument = new Map<number, SupplierDocumentLine[]>();
  for (const row of rows) {
    const productId = readEntryNumber(row.product_id);
    const total = readEntryNumber(row.total);
    const tvaRate = readEntryNumber(row.tva_rate);
    const line: SupplierDocumentLine = {
      product_id: productId,
      product_name: "",
      quantity: readEntryNumber(row.quantity),
      unit_price: readEntryNumber(row.unit_price),
      remise: readEntryNumber(row.remise),
      tva_rate: tvaRate,
      total,
      tva_amount: roundMoney((total * tvaRate) / 100),
    };
    if (isFreeLine(line)) {
      line.product_name = row.free_label || "Article libre";
      if (row.free_label !== null && row.free_label !== undefined) line.free_label = row.free_label;
    } else {
      line.product_name = names.get(productId) ?? `Article #${productId}`;
    }
    const documentId = Number(row.document_id);
    const lines = byDocument.get(documentId) ?? [];
    lines.push(line);
    byDocument.set(documentId, lines);
  }
  return byDocument;
}

/** The company's default VAT rate in percent; null when the key is missing (the caller keeps its value). */
export async function loadDefaultTvaRate(db: Executor = getDatabase()): Promise<number | null> {
  const rows = await db.select<{ value: unknown }>("SELECT value FROM company_settings WHERE key = 'tva_rate'", []);
  if (rows.length === 0) return null;
  const text = rows[0].value === null || rows[0].value === undefined ? "" : String(rows[0].value).trim();
  const rate = text === "" ? Number.NaN : Number(text);
  return Number.isFinite(rate) ? rate : 19;
}
