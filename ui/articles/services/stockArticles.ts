// Article lists of the stock screens and the French name order they share.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { listConsumablesAsArticles } from "./consumables";
import type { ArticleRecord } from "./types";

/** Sorts in place by name with French collation, and answers the list. */
export function sortByFrenchName<T extends { name: string }>(articles: T[]): T[] {
  return sortByNames(articles, (article) => article.name);
}

/** Active products that hold stock: neither services nor consumables. */
export async function listStockableProducts(db: Executor = getDatabase()): Promise<ArticleRecord[]> {
  const products = await db.select<ArticleRecord>(
    "SELECT * FROM products WHERE COALESCE(is_service, 0) = 0 AND COALESCE(is_consumable, 0) = 0 " +
      "AND COALESCE(is_active, 1) = 1 ORDER BY id",
    [],
  );
  return sortByFrenchName(products);
}

/** Stockable products and active consumables in one list, by French name order. */
export async function listStockArticles(
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<ArticleRecord[]> {
  const products = await listStockableProducts(db);
  const consumables = await listConsumablesAsArticles(cdb);
  return sortByFrenchName([...products, ...consumables]);
}
