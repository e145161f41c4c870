// The catalogue of the articles page: loading both files with their stock figures, saving what the
// article form hands over, and deleting an article (deactivating a product that documents name).
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { getBarcodeMode, nextArticleBarcode, requireFreeBarcode } from "./articleCodes";
import { nextArticleId } from "./articleIds";
import { inBothFiles } from "./bothFiles";
import {
  createConsumableArticle,
  deleteConsumableArticle,
  listConsumablesAsArticles,
  updateConsumableArticle,
} from "./consumables";
import { sortByFrenchName } from "./stockArticles";
import { isAdvancedStockMode, listWarehouses } from "./stockMode";
import type { ArticleRecord, Warehouse, WarehouseStockRow } from "./types";

export interface InventoryArticle extends ArticleRecord {
  /** The cached stock column, not recomputed. */
  computed_stock: number;
  /** Advanced mode, every kind but services: one row per warehouse, by warehouse id. */
  warehouse_stocks?: WarehouseStockRow[];
}

export interface Inventory {
  articles: InventoryArticle[];
  advanced: boolean;
  warehouses: Warehouse[];
}

/** What the article form hands over. */
export interface ArticleFormRecord {
  barcode: string;
  name: string;
  category: string;
  unite: string | null;
  buy_price: number;
  sell_price: number | null;
  stock_quantity: 0;
  stock: 0;
  is_consumable: 0 | 1;
  is_service: 0 | 1;
}

const SIGNED = "SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END)";

/** Signed stock per (article, warehouse) of one movement table, in one query. */
async function stockByArticleAndWarehouse(db: Executor, table: string): Promise<Map<number, Map<number, number>>> {
  const rows = await db.select<{ product_id: number; warehouse_id: number; stock: number }>(
    `SELECT product_id, warehouse_id, ${SIGNED} AS stock FROM ${table} WHERE warehouse_id IS NOT NULL ` +
      "GROUP BY product_id, warehouse_id",
    [],
  );
  const byArticle = new Map<number, Map<number, number>>();
  for (const row of rows) {
    const perWarehouse = byArticle.get(row.product_id) ?? new Map<number, number>();
    perWarehouse.set(row.warehouse_id, Number(row.stock));
    byArticle.set(row.product_id, perWarehouse);
  }
  return byArticle;
}

export async function loadInventory(
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<Inventory> {
  // The reads are issued together: those on the consumables file run beside those on the main one.
  const [products, consumables, advanced] = await Promise.all([
    db.select<ArticleRecord>(
      "SELECT * FROM products WHERE COALESCE(is_consumable, 0) = 0 AND COALESCE(is_active, 1) = 1 ORDER BY id",
      [],
    ),
    listConsumablesAsArticles(cdb),
    isAdvancedStockMode(db),
  ]);
  const articles: InventoryArticle[] = sortByFrenchName([...products, ...consumables]).map((article) => ({
    ...article,
    computed_stock: Number(article.stock ?? 0),
  }));
  if (!advanced) return { articles, advanced, warehouses: [] };

  const [warehouses, productStocks, consumableStocks] = await Promise.all([
    listWarehouses(db),
    stockByArticleAndWarehouse(db, "stock_movements"),
    stockByArticleAndWarehouse(cdb, "consumable_stock_movements"),
  ]);
  for (const article of articles) {
    if (Number(article.is_service) === 1) continue;
    const own = (Number(article.is_consumable) === 1 ? consumableStocks : productStocks).get(article.id);
    article.warehouse_stocks = warehouses.map((w) => ({
      warehouse_id: w.id,
      warehouse_name: w.name,
      stock: own?.get(w.id) ?? 0,
    }));
  }
  return { articles, advanced, warehouses };
}

const unitOrNull = (unite: string | null | undefined) => {
  const text = (unite ?? "").trim();
  return text === "" ? null : text;
};

// An article without a code keeps none: "" would be one more code for the unique column.
const codeOrNull = (code: string | null | undefined) => (code === "" || code === undefined ? null : code);

const CODE_REQUIRED = "Le code-barres est obligatoire.";

/** The code of a new article: the typed one in manual mode (checked), else the category's next code. */
async function newArticleCode(record: ArticleFormRecord, db: Executor, cdb: Executor): Promise<string> {
  if ((await getBarcodeMode(db)) === "manual") {
    const code = (record.barcode ?? "").trim();
    if (code === "") throw new Error(CODE_REQUIRED);
    await requireFreeBarcode(code, null, db, cdb);
    return code;
  }
  return nextArticleBarcode(record.category, db, cdb);
}

/**
 * The code an edit writes: a code the article does not hold yet must be free in both files (an
 * unchanged one is left as it is, even when an older version let another article share it).
 */
async function editedArticleCode(
  record: ArticleFormRecord,
  editing: ArticleRecord,
  db: Executor,
  cdb: Executor,
): Promise<string | null> {
  const consumable = Number(editing.is_consumable) === 1;
  const stored = await (consumable ? cdb : db).select<{ barcode: string | null }>(
    `SELECT barcode FROM ${consumable ? "consumable_articles" : "products"} WHERE id = ?`,
    [editing.id],
  );
  if (stored.length === 0) throw new Error("Article introuvable.");
  const code = codeOrNull(record.barcode);
  if ((code ?? "").trim() === "" && (await getBarcodeMode(db)) === "manual") throw new Error(CODE_REQUIRED);
  if (code !== null && code !== stored[0].barcode) {
    await requireFreeBarcode(code, { id: editing.id, consumable }, db, cdb);
  }
  return code;
}

/**
 * Saves the form's record: creates the article when `editing` is absent, else updates it in its own
 * file. An edit that would move an article between products and consumables is refused: the two
 * files number their rows independently, so such an edit must never touch the other file's row.
 * Both files are held for the whole save, so the code's uniqueness across them and the new id are
 * read in the transactions that write the article; a taken code rejects with `BarcodeTakenError`.
 */
export async function saveArticle(
  record: ArticleFormRecord,
  editing?: ArticleRecord | null,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  const wantsConsumable = record.is_consumable === 1;
  if (editing && wantsConsumable !== (Number(editing.is_consumable) === 1)) {
    throw new Error(
      wantsConsumable
        ? "Un produit existant ne peut pas devenir un article consommable. Créez un nouvel article consommable."
        : "Un article consommable existant ne peut pas devenir un produit ou un service. Créez un nouvel article.",
    );
  }
  await inBothFiles(db, cdb, async (tx, ctx) => {
    if (editing) {
      const barcode = await editedArticleCode(record, editing, tx, ctx);
      if (wantsConsumable) {
        const { name, category, unite, buy_price } = record;
        await updateConsumableArticle(editing.id, { barcode, name, category, unite, buy_price }, ctx);
        return;
      }
      await tx.execute(
        "UPDATE products SET barcode = ?, name = ?, category = ?, unite = ?, buy_price = ?, sell_price = ?, " +
          "is_consumable = 0, is_service = ? WHERE id = ?",
        [
          barcode,
          record.name,
          record.category,
          unitOrNull(record.unite),
          record.buy_price,
          record.sell_price ?? null,
          record.is_service,
          editing.id,
        ],
      );
      return;
    }
    // The generated code's category prefix and the article row land together or not at all.
    const code = await newArticleCode(record, tx, ctx);
    if (wantsConsumable) {
      const { name, category, unite, buy_price } = record;
      await createConsumableArticle({ barcode: code, name, category, unite, buy_price }, ctx, tx);
      return;
    }
    const id = await nextArticleId(tx, ctx);
    await tx.execute(
      "INSERT INTO products (id, barcode, name, category, unite, buy_price, sell_price, stock_quantity, stock, " +
        "is_consumable, is_service) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?)",
      [
        id,
        code,
        record.name,
        record.category,
        unitOrNull(record.unite),
        record.buy_price,
        record.sell_price ?? null,
        record.is_service,
      ],
    );
  });
}

const DOCUMENT_LINE_TABLES = [
  "quotation_items",
  "sales_order_items",
  "delivery_note_items",
  "return_note_items",
  "invoice_items",
  "credit_note_items",
  "supplier_invoice_items",
  // Purchasing lines hold no key to products, so nothing else stops their product's deletion.
  "supplier_purchase_order_items",
  "goods_receipt_items",
];

const COUNT_DOCUMENT_LINES =
  "SELECT " + DOCUMENT_LINE_TABLES.map((t) => `(SELECT COUNT(*) FROM ${t} WHERE product_id = ?)`).join(" + ") + " AS count";

/**
 * Deletes a product or service with its stock movements, in one transaction: one that a sales or
 * purchasing line names is deactivated instead, with stock 0 and its code moved aside for reuse.
 */
export async function deleteProduct(productId: number, db: Executor = getDatabase()): Promise<void> {
  await db.transaction(async (tx) => {
    const [row] = await tx.select<{ count: number }>(
      COUNT_DOCUMENT_LINES,
      DOCUMENT_LINE_TABLES.map(() => productId),
    );
    await tx.execute("DELETE FROM stock_movements WHERE product_id = ?", [productId]);
    if (Number(row?.count ?? 0) > 0) {
      await tx.execute(
        "UPDATE products SET is_active = 0, stock = 0, barcode_original = barcode, " +
          "barcode = CASE WHEN barcode IS NULL THEN NULL ELSE barcode || '#SUPPR-' || id END WHERE id = ?",
        [productId],
      );
    } else {
      await tx.execute("DELETE FROM products WHERE id = ?", [productId]);
    }
  });
}

/** Deletes an article of either kind: a consumable always goes with its movements. */
export async function deleteArticle(
  article: Pick<ArticleRecord, "id" | "is_consumable">,
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<void> {
  if (Number(article.is_consumable) === 1) await deleteConsumableArticle(article.id, cdb);
  else await deleteProduct(article.id, db);
}
