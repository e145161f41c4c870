import { TYPED_NUMBER_REFUSAL } from "../../data/typedNumber";
import { describe, expect, it } from "vitest";
import {
  buildSupplierDocumentInput,
  computeSupplierDocumentTotals,
  computeSupplierLine,
  type SupplierLineEntry,
} from "./supplierDocumentLines";

const article = { id: 7, name: "Vis" };
const entry = (patch: Partial<SupplierLineEntry>): SupplierLineEntry => ({
  mode: "catalogue",
  article,
  designation: "",
  quantity: "1",
  unitPrice: "0",
  remise: "0",
  tvaRate: "19",
  ...patch,
});
const lineOf = (patch: Partial<SupplierLineEntry>) => {
  const result = computeSupplierLine(entry(patch));
  if ("error" in result) throw new Error(result.error);
  return result.line;
};

describe("computeSupplierLine", () => {
  it.each([
    ["2 × 10 at 15 % off, 19 %", { quantity: "2", unitPrice: "10", remise: "15" }, 17, 3.23, 15],
    ["discount above 100 is clamped", { quantity: "2", unitPrice: "10", remise: "150" }, 0, 0, 100],
    ["negative discount is taken as 0", { quantity: "1", unitPrice: "10", remise: "-5" }, 10, 1.9, 0],
    ["French decimals and thousands", { quantity: "2,5", unitPrice: "1 000,5", remise: "10", tvaRate: "7" }, 2251.125, 157.579, 10],
    ["half a millime rounds away from zero", { quantity: "1", unitPrice: "0.0625", tvaRate: "0" }, 0.063, 0, 0],
  ])("%s", (_label, patch, total, tva, remise) => {
    const line = lineOf(patch);
    expect([line.total, line.tva_amount, line.remise]).toEqual([total, tva, remise]);
  });

  it.each([
    ["catalogue without article", { article: null }, "Veuillez sélectionner un article et une quantité valide"],
    ["catalogue with quantity 0", { quantity: "0" }, "Veuillez sélectionner un article et une quantité valide"],
    ["free line without designation", { mode: "libre" as const, designation: "   " }, "Veuillez saisir une désignation pour l'article libre."],
    ["free line with empty quantity", { mode: "libre" as const, designation: "Transport", quantity: "" }, "Veuillez saisir une quantité valide."],
    ["an unreadable discount", { remise: "abc" }, `Remise % : ${TYPED_NUMBER_REFUSAL}`],
    ["a price with two separators", { unitPrice: "1.000,5" }, `Prix d'achat HT : ${TYPED_NUMBER_REFUSAL}`],
  ])("refuses %s", (_label, patch, message) => {
    expect(computeSupplierLine(entry(patch))).toEqual({ error: message });
  });

  it("makes a free line with id -1 and the trimmed designation", () => {
    const line = lineOf({ mode: "libre", designation: "  Transport ", unitPrice: "5" });
    expect(line).toMatchObject({ product_id: -1, product_name: "Transport", free_label: "Transport", total: 5 });
  });
});

describe("computeSupplierDocumentTotals", () => {
  it.each([
    ["one 19 % line", [{ total: 17, tva_amount: 3.23 }], [17, 3.23, 20.23, 0.19]],
    ["19 % and 7 % lines", [{ total: 100, tva_amount: 19 }, { total: 100, tva_amount: 7 }], [200, 26, 226, 0.13]],
    ["zero prices", [{ total: 0, tva_amount: 0 }], [0, 0, 0, 0]],
    ["sums rounded, not float noise", [{ total: 0.1, tva_amount: 0.019 }, { total: 0.2, tva_amount: 0.038 }], [0.3, 0.057, 0.357, 0.19]],
  ])("%s", (_label, lines, [subtotal, tva, total, rate]) => {
    const totals = computeSupplierDocumentTotals(lines);
    expect([totals.subtotal, totals.tva_amount, totals.total_amount]).toEqual([subtotal, tva, total]);
    expect(totals.effective_tva_rate).toBeCloseTo(rate, 12);
  });

  it("builds the argument record with the reference trimmed and empty notes left out", () => {
    const input = buildSupplierDocumentInput({
      document_number: "  FAC-1 ",
      fournisseur_id: "12",
      date: "2024-05-10",
      notes: "   ",
      lines: [lineOf({ quantity: "2", unitPrice: "10", remise: "15" })],
    });
    expect(input).toMatchObject({ document_number: "FAC-1", fournisseur_id: 12, subtotal: 17, total_amount: 20.23 });
    expect("notes" in input).toBe(false);
  });
});
