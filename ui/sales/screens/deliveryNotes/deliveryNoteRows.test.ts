import { describe, expect, it } from "vitest";
import {
  deliveryNoteRowActions,
  proposedWarehouseId,
  quantitiesToDeliver,
  sourceLinesOf,
  stockQuantitiesOf,
  stockShortfallWarning,
  type SourceLine,
} from "./deliveryNoteRows";

const lines = (vis: string, clou: string): SourceLine[] =>
  sourceLinesOf(
    [
      { product_id: 1, product_name: "Vis", quantity: 5.9, unit_price: 10 },
      { product_id: 2, product_name: "Clou", quantity: 2, unit_price: 3 },
    ],
    new Map([[1, 2]]),
  ).map((line) => ({ ...line, deliver_now: line.product_id === 1 ? vis : clou }));

describe("the quantities to deliver now", () => {
  const invalid = "Quantité invalide pour « Vis » : utilisez un entier positif.";
  it.each([
    ["an empty text skips its line", "", "2", { quantities: { 2: 2 } }],
    ["blanks around digits are trimmed", " 3 ", "0", { quantities: { 1: 3 } }],
    ["1.5 is refused", "1.5", "", { refusal: invalid }],
    ["1,5 is refused", "1,5", "", { refusal: invalid }],
    ["1 000 is read as a thousand", "1 000", "", { refusal: "Quantité trop élevée pour « Vis » (max. reste à livrer : 3)." }],
    ["-1 is refused", "-1", "", { refusal: invalid }],
    ["abc is refused", "abc", "", { refusal: invalid }],
    // 5.9 ordered reads 5, 2 delivered: 3 remain.
    ["more than the rest is refused", "4", "", { refusal: "Quantité trop élevée pour « Vis » (max. reste à livrer : 3)." }],
    ["all empty", "", "", { refusal: "Indiquez au moins une quantité à livrer supérieure à 0." }],
    ["all 0", "0", "00", { refusal: "Indiquez au moins une quantité à livrer supérieure à 0." }],
  ])("%s", (_name, vis, clou, expected) => {
    expect(quantitiesToDeliver(lines(vis, clou))).toEqual(expected);
  });

  it("stops at the first refused line in table order", () => {
    expect(quantitiesToDeliver([...lines("1", "x"), ...lines("y", "")])).toEqual({
      refusal: "Quantité invalide pour « Clou » : utilisez un entier positif.",
    });
  });
});

describe("a delivery note row", () => {
  const row = { status: "finalized", warehouse_id: 4, facture_exists: false };
  it.each([
    ["granted, not invoiced", row, true, true, { invoice: true, edit: true, remove: true, changeWarehouse: true }],
    ["granted, invoiced", { ...row, facture_exists: true }, true, true, { invoice: false, edit: true, remove: false, changeWarehouse: true }],
    ["not granted", row, false, true, { invoice: true, edit: false, remove: false, changeWarehouse: true }],
    ["simple stock mode", row, true, false, { invoice: true, edit: true, remove: true, changeWarehouse: false }],
    ["without a warehouse", { ...row, warehouse_id: null }, true, true, { invoice: true, edit: true, remove: true, changeWarehouse: false }],
    ["pending", { ...row, status: "pending" }, true, true, { invoice: true, edit: true, remove: true, changeWarehouse: false }],
  ])("%s", (_name, facts, granted, advanced, expected) => {
    expect(deliveryNoteRowActions(facts, granted, advanced)).toEqual(expected);
  });
});

describe("the exit warehouse proposed", () => {
  const warehouses = [
    { id: 2, name: "Nord" },
    { id: 5, name: "Sud" },
  ];
  it.each([
    ["the default", { advanced: true, warehouses, defaultWarehouseId: 5 }, 5],
    ["the first without a default", { advanced: true, warehouses, defaultWarehouseId: null }, 2],
    ["the first when the default is gone", { advanced: true, warehouses, defaultWarehouseId: 9 }, 2],
    ["none without warehouses", { advanced: true, warehouses: [], defaultWarehouseId: 5 }, null],
    ["none in simple mode", { advanced: false, warehouses, defaultWarehouseId: 5 }, null],
  ])("%s", (_name, setup, expected) => {
    expect(proposedWarehouseId(setup)).toBe(expected);
  });
});

describe("the stock of a manual note", () => {
  it("sums the non-service lines per article and leaves services out", () => {
    const line = (product_id: number, quantity: number, is_service?: boolean) =>
      ({ product_id, product_name: "", quantity, unit_price: 1, tva_rate: 19, remise: 0, total: quantity, is_service });
    expect(stockQuantitiesOf([line(1, 2), line(3, 1, true), line(1, 4, false)])).toEqual(new Map([[1, 6]]));
    expect(stockQuantitiesOf([line(3, 1, true)])).toEqual(new Map());
  });

  it("warns with one plain line per shortfall", () => {
    expect(
      stockShortfallWarning([
        { product_name: "Vis", current_stock: 2, requested_quantity: 1500, resulting_stock: -1498 },
        { product_name: "Colle", current_stock: 0.5, requested_quantity: 1, resulting_stock: -0.5 },
      ]),
    ).toBe(
      "Attention : le stock sera négatif ou insuffisant pour certains articles :\n\n" +
        "- Vis | actuel: 2 | demandé: 1500 | après: -1498\n" +
        "- Colle | actuel: 0.5 | demandé: 1 | après: -0.5\n\n" +
        "Voulez-vous continuer et créer le bon de livraison ?",
    );
  });
});
