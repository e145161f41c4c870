// The article list of the picker: active products (no consumables for sales documents, no services
// for purchasing), with the active consumables mixed in by French name order unless for a sale.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { listConsumablesAsArticles } from "./consumables";
import { sortByFrenchName } from "./stockArticles";
import type { ArticleRecord } from "./types";

export interface PickerListOptions {
  forSaleDocuments?: boolean;
  excludeServices?: boolean;
}

export async function listPickerArticles(
  options: PickerListOptions = {},
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<ArticleRecord[]> {
  const conditions = ["COALESCE(is_active, 1) = 1"];
  if (options.forSaleDocuments) conditions.push("COALESCE(is_consumable, 0) = 0");
  if (options.excludeServices) conditions.push("COALESCE(is_service, 0) = 0");
  const products = await db.select<ArticleRecord>(
    `SELECT * FROM products WHERE ${conditions.join(" AND ")} ORDER BY id`,
    [],
  );
  if (options.forSaleDocuments) return sortByFrenchName(products);
  return sortByFrenchName([...products, ...(await listConsumablesAsArticles(cdb))]);
}

/** Distinct non-empty categories in order of first appearance. */
export function pickerCategories(articles: ArticleRecord[]): string[] {
  const seen = new Set<string>();
  for (const article of articles) {
    const category = article.category ?? "";
    if (category !== "") seen.add(category);
  }
  return [...seen];
}

export type StockTone = "red" | "amber" | "green";

/** Colour of a stock figure: 0 or less red, up to 5 amber, above 5 green. */
export function pickerStockTone(stock: number): StockTone {
  if (stock <= 0) return "red";
  if (stock <= 5) return "amber";
  return "green";
}
