import { describe, expect, it } from "vitest";
import { findWithholdingCode, groupWithholdingCodesByCategory, withholdingTaxCodes, withholdingThreshold } from "./withholdingCodes";

describe("withholding operation codes", () => {
  it("holds 36 unique codes, with the catalogue's own gaps left open", () => {
    const codes = withholdingTaxCodes.map((row) => row.code);
    expect(codes).toHaveLength(36);
    expect(new Set(codes).size).toBe(36);
    for (const gap of ["RS3_000002", "RS6_000004", "RS10_000001"]) expect(findWithholdingCode(gap)).toBeUndefined();
    expect(codes.every((code) => /^RS\d+_\d{6}$/.test(code))).toBe(true);
  });

  it("finds a code only as written exactly", () => {
    expect(findWithholdingCode("RS7_000001")?.tauxRS).toBe(1.5);
    expect(findWithholdingCode("rs7_000001")).toBeUndefined();
    expect(findWithholdingCode(" RS7_000001")).toBeUndefined();
    expect(findWithholdingCode("RS7_000001 ")).toBeUndefined();
    expect([findWithholdingCode("RS6_000001")?.tauxRS, findWithholdingCode("RS7_000003")?.tauxRS]).toEqual([2.5, 0.5]);
  });

  it("gives the 1000 TND threshold to the five codes of family 7 only", () => {
    const withThreshold = withholdingTaxCodes.filter((row) => withholdingThreshold(row.code) !== undefined);
    expect(withThreshold.map((row) => row.code)).toEqual(["RS7_000001", "RS7_000002", "RS7_000003", "RS7_000004", "RS7_000005"]);
    expect(withThreshold.every((row) => withholdingThreshold(row.code) === 1000)).toBe(true);
    expect(withholdingThreshold("RS99_000001")).toBeUndefined();
  });

  it("groups the catalogue into its 10 categories in order of first occurrence", () => {
    const groups = groupWithholdingCodesByCategory();
    expect(groups).toHaveLength(10);
    expect(groups[0].categorie).toBe("Loyers");
    expect(groups[6].categorie).toBe("Acquisitions des marchandises, matériel équipements et services");
    expect(groups[6].items.map((row) => row.code)).toEqual(["RS7_000001", "RS7_000002", "RS7_000003", "RS7_000004", "RS7_000005"]);
    expect(groups[9].items.map((row) => row.code)).toEqual(["RS11_000001"]);
    expect(groups.flatMap((group) => group.items)).toEqual(withholdingTaxCodes);
  });
});
