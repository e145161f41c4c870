import { describe, expect, it } from "vitest";
import { TYPED_NUMBER_REFUSAL } from "../../../data/typedNumber";
import { TIMBRE_FISCAL_AMOUNT } from "../../services/totals";
import {
  ADD_LINE_REFUSAL,
  editorLineFromStored,
  editorTotals,
  entryAfterAdd,
  entryWithArticle,
  lineFromEntry,
  newLineEntry,
  type LineEntry,
} from "./editorLines";

const article = { id: 7, name: "Vis", sell_price: 10 };
const entry = (fields: Partial<LineEntry>): LineEntry => ({ ...newLineEntry(19), article, ...fields });

describe("the entry row's line", () => {
  it.each([
    ["3 × 10.000 at 10 %", { quantity: "3", unitPrice: "10", remise: "10" }, { quantity: 3, remise: 10, tva_rate: 19, total: 27 }],
    ["a remise of 150 is held at 100", { quantity: "3", unitPrice: "10", remise: "150" }, { remise: 100, total: 0 }],
    ["a TVA of 150 is kept", { tvaRate: "150" }, { tva_rate: 150 }],
    ["an empty TVA reads 0", { tvaRate: "" }, { tva_rate: 0 }],
    ["French decimals and thousands", { quantity: "2", unitPrice: "1 000,5", remise: "12,5", tvaRate: "7" }, { unit_price: 1000.5, remise: 12.5, total: 1750.875 }],
    ["a point as decimal separator", { quantity: "4", unitPrice: "12.5" }, { unit_price: 12.5, total: 50 }],
    ["an emptied price counts as 0", { unitPrice: "" }, { unit_price: 0, total: 0 }],
    ["an emptied remise counts as 0", { quantity: "2", unitPrice: "5", remise: "" }, { remise: 0, total: 10 }],
  ])("%s", (_name, fields, expected) => {
    const made = lineFromEntry(entry(fields));
    expect("line" in made && made.line).toMatchObject(expected);
  });

  it.each([
    ["no article", { article: null }],
    ["an emptied quantity", { quantity: "" }],
    ["a quantity of 0", { quantity: "0" }],
    ["a negative quantity", { quantity: "-2" }],
    ["a quantity of 2,5 units", { quantity: "2,5" }],
    ["a quantity of 2.7 units", { quantity: "2.7" }],
  ])("is refused with %s", (_name, fields) => {
    expect(lineFromEntry(entry(fields))).toEqual({ refusal: ADD_LINE_REFUSAL });
  });

  it.each([
    ["unitPrice", "1,2,3", "Prix unitaire (TND)"],
    ["remise", "1.000,5", "Remise %"],
    ["tvaRate", "19 %", "TVA %"],
  ] as const)("refuses an unreadable %s (%j) naming its field", (key, text, label) => {
    expect(lineFromEntry(entry({ [key]: text }))).toEqual({ refusal: `${label} : ${TYPED_NUMBER_REFUSAL}` });
  });

  it("takes the picked article's price, and keeps article, price and rate after adding", () => {
    const picked = entryWithArticle({ ...newLineEntry(7), quantity: "4", remise: "5" }, { id: 2, name: "Service", sell_price: null });
    expect(picked).toMatchObject({ unitPrice: "0", article: { id: 2 } });
    expect(entryAfterAdd({ ...picked, unitPrice: "3" })).toEqual({ ...picked, unitPrice: "3", quantity: "1", remise: "0" });
  });
});

describe("editor totals", () => {
  it("round the TVA once in document mode and add the stamp", () => {
    const made = lineFromEntry(entry({ quantity: "3", unitPrice: "10", remise: "10" }));
    if (!("line" in made)) throw new Error("refused");
    const totals = editorTotals([made.line], { mode: "document", stamp: TIMBRE_FISCAL_AMOUNT });
    expect([totals.subtotal, totals.tvaAmount, totals.timbreFiscal, totals.totalAmount]).toEqual([27, 5.13, 1, 33.13]);
  });

  it("differ between document and line rounding on lines whose TVA has a half millime", () => {
    // 0.005 × 10 % = 0.0005 per line: rounded per line twice 0.001, once for the document 0.001.
    const lines = [0, 1, 2].map(() => editorLineFromStored({ product_id: 1, quantity: 1, unit_price: 0.005, tva_rate: 10 }));
    expect(editorTotals(lines, { mode: "line", stamp: 0 }).tvaAmount).toBe(0.003);
    expect(editorTotals(lines, { mode: "document", stamp: 0 }).tvaAmount).toBe(0.002);
  });
});

describe("a stored line rebuilt for editing", () => {
  it("clamps the remise and recomputes the total, ignoring the stored one", () => {
    expect(
      editorLineFromStored({ product_id: "4", product_name: "Vis", quantity: 2, unit_price: 50, tva_rate: 7, remise: -5, total: 999 }),
    ).toEqual({ product_id: 4, product_name: "Vis", quantity: 2, unit_price: 50, tva_rate: 7, remise: 0, total: 100 });
  });
});
