import { describe, expect, it } from "vitest";
import { isStockDocumentKind, isSupplierDocumentKind, printDocumentKinds, type PrintLine } from "./printDocument";
import { computeLineTotals, formatPrintDate, sanitizeFileName, stripDocumentPrefix } from "./printHelpers";

const line = (total: number, tva_rate: number): PrintLine => ({
  code: "",
  designation: "",
  quantity: 1,
  unit_price: total,
  total,
  tva_rate,
});

describe("computeLineTotals", () => {
  it("gives three zeros for no lines", () => {
    expect(computeLineTotals([])).toEqual({ total_ht: 0, tva_amount: 0, total_ttc: 0 });
  });

  it("rounds the tax once after the sum, not line by line", () => {
    // Each share is 0.0004, nothing when rounded alone; together they make 0.0012, so 0.001.
    expect(computeLineTotals([line(0.004, 10), line(0.004, 10), line(0.004, 10)])).toEqual({
      total_ht: 0.012,
      tva_amount: 0.001,
      total_ttc: 0.013,
    });
    expect(computeLineTotals([line(10.1, 19), line(3.333, 7), { ...line(5, 0), tva_rate: Number.NaN }])).toEqual({
      total_ht: 18.433,
      tva_amount: 2.152,
      total_ttc: 20.585,
    });
  });
});

describe("stripDocumentPrefix", () => {
  it.each([
    ["FC-00042", "00042"],
    ["FA-00042-01", "00042-01"],
    ["fc-00001", "00001"],
    ["DEV-00003", "00003"],
    ["SOR-00012", "00012"],
    ["REG 00007", "REG 00007"],
    ["BL00001", "BL00001"],
    ["XX-00001", "XX-00001"],
    ["BC-BL-00001", "BL-00001"], // one prefix only
    ["", ""],
  ])("%s gives %s", (number, expected) => {
    expect(stripDocumentPrefix(number)).toBe(expected);
  });
});

describe("sanitizeFileName", () => {
  it.each([
    ["A/B:C", "A_B_C"],
    ['<a>|"b"?*\\', '_a___b____'],
    ["  FC-1 \t", "FC-1 _"], // control characters are replaced before the trim
    ["x\u0001y\u001fz", "x_y_z"],
    ["   ", "document"],
    ["", "document"],
  ])("%j gives %j", (text, expected) => {
    expect(sanitizeFileName(text)).toBe(expected);
  });

  it("names a document without a number instead of failing", () => {
    expect(stripDocumentPrefix(sanitizeFileName(null))).toBe("document");
    expect(stripDocumentPrefix(null)).toBe("");
  });
});

it("formatPrintDate shows stored dates as dd/mm/yyyy and a dash for nothing or an unreadable date", () => {
  expect(formatPrintDate("2024-03-05")).toBe("05/03/2024");
  // Stored date-time text is UTC: 23:30 on the 5th is already the 6th in Tunis (UTC+1).
  expect(formatPrintDate("2024-03-05 23:30:00")).toBe("06/03/2024");
  expect(formatPrintDate(null)).toBe("—");
  expect(formatPrintDate("")).toBe("—");
  for (const unreadable of ["bientôt", "abc", "2024-13-45"]) expect(formatPrintDate(unreadable)).toBe("—");
});

it("sorts the eleven kinds into supplier and stock kinds", () => {
  expect(printDocumentKinds).toHaveLength(11);
  expect(printDocumentKinds.filter(isSupplierDocumentKind)).toEqual([
    "facture-fournisseur",
    "bon-commande-fournisseur",
    "bon-reception",
  ]);
  expect(printDocumentKinds.filter(isStockDocumentKind)).toEqual(["entree-stock", "sortie-stock"]);
});
