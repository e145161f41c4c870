// Catalogue of the consumable articles (consumables file) and the lookups of an article known only by
// its id, which read the id as a consumable first.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { nextArticleId } from "./articleIds";
import { inBothFiles } from "./bothFiles";
import { idSlices, placeholders } from "./movementRows";
import type { ArticleRecord, ConsumableArticle } from "./types";

export interface ConsumableArticleInput {
  barcode: string | null;
  name: string;
  category: string | null;
  unite?: string | null;
  buy_price: number;
  stock_quantity?: number;
  stock?: number;
}

const trimmedUnit = (unite: string | null | undefined) => {
  const text = (unite ?? "").trim();
  return text === "" ? null : text;
};

export function consumableToArticle(row: ConsumableArticle): ArticleRecord {
  return {
    id: row.id,
    barcode: row.barcode,
    name: row.name,
    category: row.category,
    unite: row.unite ?? null,
    buy_price: row.buy_price,
    sell_price: null,
    stock_quantity: row.stock_quantity,
    stock: row.stock,
    is_consumable: 1,
    is_service: 0,
  };
}

// By name in French order.
export async function listConsumableArticles(db: Executor = getConsumablesDatabase()): Promise<ConsumableArticle[]> {
  const rows = await db.select<ConsumableArticle>("SELECT * FROM consumable_articles WHERE COALESCE(is_active, 1) = 1 ORDER BY id", []);
  return sortByNames(rows, (row) => row.name);
}

export async function listConsumablesAsArticles(db: Executor = getConsumablesDatabase()): Promise<ArticleRecord[]> {
  return (await listConsumableArticles(db)).map(consumableToArticle);
}

export async function getConsumableArticle(
  id: number,
  db: Executor = getConsumablesDatabase(),
): Promise<ConsumableArticle | null> {
  const rows = await db.select<ConsumableArticle>("SELECT * FROM consumable_articles WHERE id = ?", [id]);
  return rows[0] ?? null;
}

export async function createConsumableArticle(
  input: ConsumableArticleInput,
  db: Executor = getConsumablesDatabase(),
  main: Executor = getDatabase(),
): Promise<number> {
  // The id is drawn with both files held, so no product saved meanwhile can take it.
  return inBothFiles(main, db, async (mainTx, tx) => {
    const id = await nextArticleId(mainTx, tx);
    await tx.execute(
      "INSERT INTO consumable_articles (id, barcode, name, category, unite, buy_price, stock_quantity, stock) " +
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      [
        id,
        input.barcode,
        input.name,
        input.category,
        trimmedUnit(input.unite),
        input.buy_price,
        input.stock_quantity ?? 0,
        input.stock ?? 0,
      ],
    );
    return id;
  });
}

export async function updateConsumableArticle(
  id: number,
  input: Omit<ConsumableArticleInput, "stock" | "stock_quantity">,
  db: Executor = getConsumablesDatabase(),
): Promise<void> {
  await db.execute(
    "UPDATE consumable_articles SET barcode = ?, name = ?, category = ?, unite = ?, buy_price = ? WHERE id = ?",
    [input.barcode, input.name, input.category, trimmedUnit(input.unite), input.buy_price, id],
  );
}

export async function deleteConsumableArticle(id: number, db: Executor = getConsumablesDatabase()): Promise<void> {
  await db.transaction(async (tx) => {
    await tx.execute("DELETE FROM consumable_stock_movements WHERE product_id = ?", [id]);
    await tx.execute("DELETE FROM consumable_articles WHERE id = ?", [id]);
  });
}

export async function isConsumableArticle(id: number, db: Executor = getConsumablesDatabase()): Promise<boolean> {
  return (await getConsumableArticle(id, db)) !== null;
}

export async function getArticleName(
  id: number,
  main: Executor = getDatabase(),
  db: Executor = getConsumablesDatabase(),
): Promise<string> {
  const consumable = await getConsumableArticle(id, db);
  if (consumable) return consumable.name;
  const rows = await main.select<{ name: string }>("SELECT name FROM products WHERE id = ?", [id]);
  return rows[0]?.name ?? `Article #${id}`;
}

/** An article's printed code and name, as `getArticleBarcode` and `getArticleName` give them. */
export interface ArticleLabel {
  code: string;
  name: string;
}

const codeOr = (code: string | null | undefined, id: number) => {
  const text = (code ?? "").trim();
  return text === "" ? String(id) : text;
};

/**
 * `getArticleBarcode` and `getArticleName` of many ids at once: one query per file (per 400 ids),
 * not one per id. Every id asked for is in the answer.
 */
export async function getArticleLabels(
  ids: readonly number[],
  main: Executor = getDatabase(),
  db: Executor = getConsumablesDatabase(),
): Promise<Map<number, ArticleLabel>> {
  const wanted = [...new Set(ids)];
  const consumables = new Map<number, ArticleLabel>();
  const products = new Map<number, ArticleLabel>();
  for (const slice of idSlices(wanted)) {
    const marks = placeholders(slice.length);
    for (const row of await db.select<{ id: number; name: string; code: string | null }>(
      `SELECT id, name, barcode AS code FROM consumable_articles WHERE id IN (${marks})`,
      slice,
    )) {
      consumables.set(Number(row.id), { code: codeOr(row.code, Number(row.id)), name: row.name });
    }
    for (const row of await main.select<{ id: number; name: string; code: string | null }>(
      `SELECT id, name, COALESCE(barcode_original, barcode) AS code FROM products WHERE id IN (${marks})`,
      slice,
    )) {
      products.set(Number(row.id), { code: codeOr(row.code, Number(row.id)), name: row.name });
    }
  }
  return new Map(wanted.map((id) => [id, consumables.get(id) ?? products.get(id) ?? { code: String(id), name: `Article #${id}` }]));
}

/** `getArticleName` of many ids at once, as `getArticleLabels` reads them. */
export async function getArticleNames(
  ids: readonly number[],
  main: Executor = getDatabase(),
  db: Executor = getConsumablesDatabase(),
): Promise<Map<number, string>> {
  const labels = await getArticleLabels(ids, main, db);
  return new Map([...labels].map(([id, label]) => [id, label.name]));
}

export async function getArticleBarcode(
  id: number,
  main: Executor = getDatabase(),
  db: Executor = getConsumablesDatabase(),
): Promise<string> {
  const consumable = await getConsumableArticle(id, db);
  if (consumable) return codeOr(consumable.barcode, id);
  const rows = await main.select<{ code: string | null }>(
    "SELECT COALESCE(barcode_original, barcode) AS code FROM products WHERE id = ?",
    [id],
  );
  return codeOr(rows[0]?.code, id);
}

export async function countConsumableArticles(db: Executor = getConsumablesDatabase()): Promise<number> {
  const rows = await db.select<{ count: number }>(
    "SELECT COUNT(*) AS count FROM consumable_articles WHERE COALESCE(is_active, 1) = 1",
    [],
  );
  const count = Number(rows[0]?.count);
  return Number.isFinite(count) ? count : 0;
}

export async function listLowStockConsumables(db: Executor = getConsumablesDatabase()): Promise<ArticleRecord[]> {
  const rows = await db.select<ConsumableArticle>(
    "SELECT * FROM consumable_articles WHERE COALESCE(is_active, 1) = 1 AND stock < 5 ORDER BY stock ASC",
    [],
  );
  return rows.map(consumableToArticle);
}
