// Fuzzy search of articles (Fuse.js, threshold 0.3, best match first) and the plain substring filter
// of the article picker.
import Fuse from "fuse.js";
import type { ArticleRecord } from "./types";

export type ArticleSearchKey = "name" | "barcode" | "category";

/** The stock dialogs search by name and code; the articles page adds the category. */
export const STOCK_SEARCH_KEYS: readonly ArticleSearchKey[] = ["name", "barcode"];
export const CATALOGUE_SEARCH_KEYS: readonly ArticleSearchKey[] = ["name", "barcode", "category"];

export function createArticleSearch<T extends ArticleRecord>(
  articles: readonly T[],
  keys: readonly ArticleSearchKey[],
): (text: string) => T[] {
  // Built at the first search with text: a list is shown whole first, and a catalogue of thousands
  // of articles takes a noticeable time to index.
  let fuse: Fuse<T> | null = null;
  return (text) => {
    if (text.trim() === "") return [...articles];
    fuse ??= new Fuse(articles, { keys: [...keys], threshold: 0.3 });
    return fuse.search(text).map((result) => result.item);
  };
}

/** The picker's filter: the lower-cased text inside the name, category or code (absent ones count as ""). */
export function matchesPickerText(article: ArticleRecord, text: string): boolean {
  const needle = text.toLowerCase();
  if (needle === "") return true;
  return [article.name, article.category, article.barcode].some((field) =>
    (field ?? "").toLowerCase().includes(needle),
  );
}
