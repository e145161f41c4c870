import { describe, expect, it } from "vitest";
import type { CreditNoteInvoiceLine } from "../../services/creditNotes";
import {
  NO_LINE_TO_CREDIT,
  editLinesOf,
  editorLinesOf,
  editorTotals,
  fillFull,
  fillPartial,
  isFullyCredited,
  lineAmount,
  linesToSave,
  noReturnReason,
  returnsOf,
  typedQuantity,
  type CreditNoteEditorLine,
} from "./creditNoteLines";

let nextId = 1;
const invoiceLine = (fields: Partial<CreditNoteInvoiceLine> = {}): CreditNoteInvoiceLine => {
  const original = fields.quantity_original ?? 5;
  const already = fields.quantity_already_avoir ?? 0;
  return {
    invoice_item_id: nextId++,
    product_id: 1,
    product_name: "Widget",
    is_service: 0,
    quantity_original: original,
    quantity_already_avoir: already,
    quantity_remaining: Math.max(0, original - already),
    unit_price: 10,
    tva_rate: 19,
    remise: 0,
    stock_left: original,
    stock_returned: 0,
    ...fields,
  };
};
const typed = (qty_input: string, fields: Partial<CreditNoteInvoiceLine> = {}, return_to_stock = false): CreditNoteEditorLine => ({
  ...invoiceLine(fields),
  qty_input,
  return_to_stock,
});

describe("the quantity typed on a line", () => {
  it.each([
    ["2", 2],
    ["2.9", 0],
    ["2,5", 0],
    [" 3", 3],
    ["1 000", 1000],
    ["4abc", 0],
    ["abc", 0],
    ["", 0],
    ["0", 0],
    ["-3", 0],
  ])("%j counts as %i, in the line amount too", (text, quantity) => {
    expect(typedQuantity(text)).toBe(quantity);
    expect(lineAmount(typed(text, { unit_price: 10, remise: 10 }))).toBe(quantity * 9);
  });
});

describe("saving the lines", () => {
  it("keeps the lines with a quantity, in table order, and never returns a service to stock", () => {
    const goods = typed("2", { product_id: 7 }, true);
    const service = typed("1", { product_id: 8, product_name: "Pose", is_service: 1 }, true);
    expect(linesToSave([goods, typed(""), typed("0"), service])).toEqual({
      lines: [
        { invoice_item_id: goods.invoice_item_id, product_id: 7, quantity: 2, return_to_stock: true },
        { invoice_item_id: service.invoice_item_id, product_id: 8, quantity: 1, return_to_stock: false },
      ],
    });
  });

  it("stops at the first line above what remains, naming it", () => {
    const lines = [
      typed("1"),
      typed("4", { product_name: "Câble", quantity_original: 5, quantity_already_avoir: 2 }),
      typed("9", { product_name: "Vis" }),
    ];
    expect(linesToSave(lines)).toEqual({ error: "Quantité trop élevée pour « Câble » : maximum 3." });
  });

  it("refuses when no line has a quantity", () => {
    expect(linesToSave([typed("0"), typed(" ")])).toEqual({ error: NO_LINE_TO_CREDIT });
  });

  it.each(["2,5", "2.9", "4abc", "-3", "1,2,3"])("refuses the quantity %j, naming its line, instead of crediting part of it", (text) => {
    expect(linesToSave([typed("1"), typed(text, { product_name: "Câble" })])).toEqual({
      error: "Quantité invalide pour « Câble » : utilisez un entier strictement positif.",
    });
  });
});

describe("what a return to stock brings back", () => {
  it("shares the article's room over its ticked lines in table order, and says why a tick is off", () => {
    // 4 Vis left the stock for the invoice, 1 already came back: 3 can, over two lines of Vis.
    const vis = { product_id: 7, product_name: "Vis", stock_left: 4, stock_returned: 1 };
    const lines = [
      typed("2", vis, true),
      typed("5", { product_id: 8, product_name: "Clou", stock_left: 0 }, true),
      typed("3", vis, true),
      typed("1", { product_id: 9, product_name: "Écrou", stock_left: 2, stock_returned: 2 }, true),
    ];
    expect([...returnsOf(lines).values()]).toEqual([2, 0, 1, 0]);
    expect(lines.map(noReturnReason)).toEqual([null, "Rien n'est sorti du stock pour cette facture", null, "Déjà remis en stock par d'autres avoirs"]);
    expect(linesToSave(lines)).toMatchObject({ lines: [{ return_to_stock: true }, { return_to_stock: false }, { return_to_stock: true }, { return_to_stock: false }] });
  });
});

describe("the two fills and the notice", () => {
  it("'Avoir total' writes each line's remaining quantity and keeps the ticks; 'Avoir partiel' writes 0", () => {
    const lines = [typed("0", {}, true), typed("1", { quantity_original: 2, quantity_already_avoir: 2 })];
    const full = fillFull(lines);
    expect(full.map((line) => [line.qty_input, line.return_to_stock])).toEqual([
      ["5", true],
      ["0", false],
    ]);
    expect(fillPartial(full).map((line) => line.qty_input)).toEqual(["0", "0"]);
  });

  it("shows the fully-credited notice only when every line is credited in full", () => {
    expect(isFullyCredited([invoiceLine({ quantity_already_avoir: 5 }), invoiceLine({ quantity_original: 1, quantity_already_avoir: 3 })])).toBe(true);
    expect(isFullyCredited([invoiceLine({ quantity_already_avoir: 5 }), invoiceLine({ quantity_already_avoir: 4 })])).toBe(false);
    expect(isFullyCredited([])).toBe(false);
  });
});

describe("the totals shown", () => {
  it("round each sum once at the end, without stamp, over the lines with a quantity", () => {
    // Three lines of 1 × 0.3333 at 19 %: per line 0.333 HT; once at the end 0.9999 → 1.000.
    const lines = [0, 1, 2].map(() => typed("1", { unit_price: 0.3333 }));
    expect(editorTotals([...lines, typed("abc", { unit_price: 99 })])).toEqual({ subtotal: 1, tva: 0.19, total: 1.19 });
    expect(editorTotals(editorLinesOf([invoiceLine({ unit_price: 0 })]).map((line) => ({ ...line, qty_input: "3" }))).total).toBe(0);
  });
});

describe("the lines an edited credit note starts from", () => {
  const stored = (product_id: number, quantity: number, return_to_stock: number, unit_price = 10) => ({
    product_id,
    quantity,
    return_to_stock,
    unit_price,
    tva_rate: 19,
    remise: 0,
  });

  it("spreads each article's quantity over its invoice lines, at its own price first, each up to its remaining", () => {
    const lines = [
      invoiceLine({ product_id: 1, quantity_original: 3 }),
      invoiceLine({ product_id: 2, quantity_original: 4 }),
      invoiceLine({ product_id: 1, quantity_original: 2 }),
      invoiceLine({ product_id: 1, quantity_original: 6 }),
      invoiceLine({ product_id: 3, quantity_original: 1 }),
      invoiceLine({ product_id: 4, quantity_original: 5 }),
      invoiceLine({ product_id: 4, quantity_original: 5, unit_price: 12 }),
    ];
    const shown = editLinesOf(lines, [stored(1, 1, 0), stored(2, 2, 0), stored(1, 3, 1), stored(4, 2, 0, 12)]);
    expect(shown.map((line) => [line.product_id, line.qty_input, line.return_to_stock])).toEqual([
      [1, "3", true],
      [2, "2", false],
      [1, "1", true],
      [1, "0", true],
      [4, "0", false],
      [4, "2", false],
    ]);
  });
});
