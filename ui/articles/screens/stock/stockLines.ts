// The lines of a movement being built in the stock dialogs: their shape, the merge of an article
// added twice, and the check before saving.
import { readTypedNumber } from "../../../data/typedNumber";
import type { StockGroupLineInput } from "../../services/stockGroups";
import { stockLineKey } from "../../services/stockGroups";
import type { ArticleRecord } from "../../services/types";

export interface StockLineItem {
  product_id: number;
  is_consumable: boolean;
  name: string;
  barcode: string;
  unite: string | null;
  /** As typed; read as a number only when the dialog saves. */
  quantity: string;
}

/** A quantity text read as a typed number (negatives read, for the dialog's bound to refuse); NaN
 * when it is not one ("" included). */
export function readQuantity(text: string): number {
  return readTypedNumber(text ?? "", { negative: true }) ?? Number.NaN;
}

export function lineKeyOf(item: { product_id: number; is_consumable: boolean }): string {
  return stockLineKey(item);
}

export function articleLineKey(article: ArticleRecord): string {
  return stockLineKey({ product_id: article.id, is_consumable: Number(article.is_consumable) === 1 });
}

/** Adds `quantity` of `article` to the list: onto its existing line, else as a new last line. */
export function addStockLine(items: StockLineItem[], article: ArticleRecord, quantity: number): StockLineItem[] {
  const line: StockLineItem = {
    product_id: article.id,
    is_consumable: Number(article.is_consumable) === 1,
    name: article.name,
    barcode: article.barcode ?? "",
    unite: article.unite ?? null,
    quantity: String(quantity),
  };
  const key = lineKeyOf(line);
  const index = items.findIndex((item) => lineKeyOf(item) === key);
  if (index < 0) return [...items, line];
  const current = readQuantity(items[index].quantity);
  const sum = (Number.isNaN(current) ? 0 : current) + quantity;
  return items.map((item, i) => (i === index ? { ...item, quantity: String(sum) } : item));
}

/** The article of a line: the listed one with the same id and kind, else one made from the line. */
export function articleOfLine(item: StockLineItem, products: ArticleRecord[]): ArticleRecord {
  const key = lineKeyOf(item);
  return (
    products.find((article) => articleLineKey(article) === key) ?? {
      id: item.product_id,
      barcode: item.barcode,
      name: item.name,
      category: "",
      unite: item.unite,
      buy_price: 0,
      sell_price: 0,
      stock_quantity: 0,
      stock: 0,
      is_consumable: item.is_consumable ? 1 : 0,
      is_service: 0,
    }
  );
}

/** The message that stops a save, or null when the lines may be saved. */
export function validateStockLineItems(items: StockLineItem[]): string | null {
  if (items.length === 0) return "Ajoutez au moins un article au mouvement.";
  const invalid = items.filter((item) => {
    const quantity = readQuantity(item.quantity);
    return !Number.isFinite(quantity) || quantity <= 0;
  });
  if (invalid.length > 0) return `Quantité invalide pour : ${invalid.map((item) => item.name).join(", ")}.`;
  return null;
}

export function toGroupLines(items: StockLineItem[], consumable?: boolean): StockGroupLineInput[] {
  return items.map((item) => ({
    product_id: item.product_id,
    is_consumable: consumable ?? item.is_consumable,
    quantity: readQuantity(item.quantity),
  }));
}
