import { describe, expect, it } from "vitest";
import { CATALOGUE_SEARCH_KEYS, createArticleSearch, matchesPickerText, STOCK_SEARCH_KEYS } from "./articleSearch";
import type { ArticleRecord } from "./types";

const article = (name: string, barcode: string | null, category: string | null): ArticleRecord => ({
  id: 0,
  barcode,
  name,
  category,
  unite: null,
  buy_price: 0,
  sell_price: null,
  stock_quantity: 0,
  stock: 0,
  is_consumable: 0,
  is_service: 0,
});

const catalogue = [
  article("Pâte à joint", "A-0001", "Plâtrerie"),
  article("Vis à bois", "A-0002", "Quincaillerie"),
  article("Écrou hexagonal", "B-0001", "Quincaillerie"),
  article("Ruban adhésif", null, null),
];
const names = (list: ArticleRecord[]) => list.map((a) => a.name);

describe("fuzzy search of the stock dialogs and the articles page", () => {
  it.each([
    ["vis", ["Vis à bois"]],
    ["ecrou", ["Écrou hexagonal"]],
    ["pate a joint", ["Pâte à joint"]],
    ["hexa", ["Écrou hexagonal"]],
    ["B-0001", ["Écrou hexagonal", "Pâte à joint"]], // best match first; A-0001 is one letter away
    ["zzz", []],
  ])("finds %j by name or code, accents and parts of words included", (text, expected) => {
    expect(names(createArticleSearch(catalogue, STOCK_SEARCH_KEYS)(text))).toEqual(expected);
  });

  it("lists everything for a blank text and searches categories only on the articles page", () => {
    expect(names(createArticleSearch(catalogue, STOCK_SEARCH_KEYS)("  "))).toEqual(names(catalogue));
    expect(names(createArticleSearch(catalogue, STOCK_SEARCH_KEYS)("Plâtrerie"))).toEqual([]);
    expect(names(createArticleSearch(catalogue, CATALOGUE_SEARCH_KEYS)("Plâtrerie"))).toEqual(["Pâte à joint"]);
  });
});

describe("the picker's substring filter", () => {
  it.each([
    ["PÂTE", ["Pâte à joint"]],
    ["à", ["Pâte à joint", "Vis à bois"]],
    ["écrou", ["Écrou hexagonal"]],
    ["ecrou", []],
    ["quinc", ["Vis à bois", "Écrou hexagonal"]],
    ["a-000", ["Pâte à joint", "Vis à bois"]],
    ["null", []],
    ["ruban", ["Ruban adhésif"]],
  ])("%j keeps %j", (text, expected) => {
    expect(names(catalogue.filter((a) => matchesPickerText(a, text)))).toEqual(expected);
  });
});
