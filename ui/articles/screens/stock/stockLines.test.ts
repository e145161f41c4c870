import { describe, expect, it } from "vitest";
import type { ArticleRecord } from "../../services/types";
import { movementReferenceText } from "./movementDisplay";
import { addStockLine, validateStockLineItems, type StockLineItem } from "./stockLines";

const article = (id: number, consumable: boolean, name = `Article ${id}`): ArticleRecord => ({
  id,
  barcode: consumable ? null : `R-${id}`,
  name,
  category: null,
  unite: null,
  buy_price: 1,
  sell_price: null,
  stock_quantity: 0,
  stock: 0,
  is_consumable: consumable ? 1 : 0,
  is_service: 0,
});

describe("addStockLine", () => {
  it("adds onto the line of the same article and kind, and keeps a product and a consumable of one id apart", () => {
    let items: StockLineItem[] = [];
    items = addStockLine(items, article(3, false), 3);
    items = addStockLine(items, article(3, true), 3);
    items = addStockLine(items, article(3, false), 2);
    items = addStockLine(items, article(3, true), 2);
    expect(items.map((i) => [i.product_id, i.is_consumable, i.quantity, i.barcode])).toEqual([
      [3, false, "5", "R-3"],
      [3, true, "5", ""],
    ]);
  });

  it("counts a line whose typed quantity is not a number as 0", () => {
    const items = addStockLine([{ ...addStockLine([], article(1, false), 1)[0], quantity: "abc" }], article(1, false), 4);
    expect(items[0].quantity).toBe("4");
  });
});

describe("validateStockLineItems", () => {
  const line = (name: string, quantity: string): StockLineItem => ({
    product_id: 1,
    is_consumable: false,
    name,
    barcode: "",
    unite: null,
    quantity,
  });
  it.each([
    [[], "Ajoutez au moins un article au mouvement."],
    [[line("Vis", "0"), line("Colle", ""), line("Clou", "2"), line("Scie", "-1")], "Quantité invalide pour : Vis, Colle, Scie."],
    [[line("Vis", "1.5"), line("Clou", "2")], null],
  ])("%j → %s", (items, message) => {
    expect(validateStockLineItems(items)).toBe(message);
  });
});

describe("movementReferenceText", () => {
  it.each([
    ["facture_fournisseur", "2024/15", "FF-2024/15"],
    ["facture_fournisseur", "FF 2024/15", "FF 2024/15"],
    ["facture_fournisseur", " ff-2024/15 ", "ff-2024/15"],
    ["facture_fournisseur", "FFA", "FF-FFA"],
    ["facture_fournisseur", null, "FF"],
    ["bl", "BL-00012", "BL-00012"],
    ["bl", null, "BL"],
    ["bon_reception", null, "Bon de réception"],
    ["manual", null, "Manuel"],
    ["sortie_stock", null, "Sortie stock"],
    ["avoir", null, "avoir"],
    ["", null, "—"],
  ])("%s with %j reads %s", (source, doc, text) => {
    expect(movementReferenceText({ source, source_document_number: doc })).toBe(text);
  });
});
