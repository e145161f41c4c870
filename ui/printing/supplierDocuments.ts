// Printable supplier documents: supplier invoices, supplier purchase orders and goods receipts.
// Table names come from the fixed map below, never from the kind text itself.
import { getArticleLabels, type ArticleLabel } from "../articles/services/consumables";
import type { Executor } from "../data/database";
import { getConsumablesDatabase } from "../data/handles";
import { SUPPLIER_PARTY_COLUMNS, supplierParty } from "./printParty";
import {
  storedNumber,
  storedTextOrNull,
  type PrintDocument,
  type PrintLine,
  type SupplierDocumentKind,
} from "./printDocument";

type Row = Record<string, unknown>;

const SUPPLIER_DOCUMENTS: Readonly<
  Record<SupplierDocumentKind, { title: string; notFound: string; table: string; items: string; key: string }>
> = {
  "facture-fournisseur": {
    title: "Facture fournisseur",
    notFound: "Facture fournisseur introuvable",
    table: "supplier_invoices",
    items: "supplier_invoice_items",
    key: "supplier_invoice_id",
  },
  "bon-commande-fournisseur": {
    title: "Bon de commande fournisseur",
    notFound: "Bon de commande fournisseur introuvable",
    table: "supplier_purchase_orders",
    items: "supplier_purchase_order_items",
    key: "supplier_purchase_order_id",
  },
  "bon-reception": {
    title: "Bon de réception",
    notFound: "Bon de réception introuvable",
    table: "goods_receipts",
    items: "goods_receipt_items",
    key: "goods_receipt_id",
  },
};

// The product id of a line typed in by hand, with no article behind it.
const FREE_LINE_PRODUCT_ID = -1;

function toLine(row: Row, labels: ReadonlyMap<number, ArticleLabel>): PrintLine {
  const productId = Number(row.product_id);
  const amounts = {
    quantity: storedNumber(row.quantity),
    unit_price: storedNumber(row.unit_price),
    total: storedNumber(row.total),
    tva_rate: storedNumber(row.tva_rate),
    remise: storedNumber(row.remise),
  };
  if (productId === FREE_LINE_PRODUCT_ID) {
    const label = typeof row.free_label === "string" ? row.free_label.trim() : "";
    return { code: "", designation: label === "" ? "Article libre" : label, ...amounts };
  }
  const article = labels.get(productId);
  return { code: article?.code ?? String(productId), designation: article?.name ?? `Article #${productId}`, ...amounts };
}

export async function loadSupplierDocument(
  kind: SupplierDocumentKind,
  id: number,
  db: Executor,
  cdb: Executor = getConsumablesDatabase(),
): Promise<PrintDocument> {
  const tables = SUPPLIER_DOCUMENTS[kind];
  const headers = await db.select<Row>(
    `SELECT d.*, ${SUPPLIER_PARTY_COLUMNS} FROM ${tables.table} d ` +
      "JOIN fournisseurs f ON f.id = d.fournisseur_id WHERE d.id = ?",
    [id],
  );
  if (headers.length === 0) throw new Error(tables.notFound);
  const header = headers[0];
  const items = await db.select<Row>(
    `SELECT product_id, quantity, unit_price, tva_rate, total, free_label, remise FROM ${tables.items} ` +
      `WHERE ${tables.key} = ? ORDER BY id ASC`,
    [id],
  );
  // The articles of all lines in one read per file; the lines keep the item order.
  const articleIds = items.map((item) => Number(item.product_id)).filter((productId) => productId !== FREE_LINE_PRODUCT_ID);
  const labels = articleIds.length > 0 ? await getArticleLabels(articleIds, db, cdb) : new Map<number, ArticleLabel>();
  const lines = items.map((item) => toLine(item, labels));
  return {
    title: tables.title,
    // A document without a number prints (and is named) with empty text rather than failing.
    document_number: storedTextOrNull(header.document_number) ?? "",
    date: storedTextOrNull(header.date) ?? "",
    client: supplierParty(header),
    lines,
    total_ht: storedNumber(header.subtotal),
    tva_amount: storedNumber(header.tva_amount),
    total_ttc: storedNumber(header.total_amount),
  };
}
