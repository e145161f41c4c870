import { describe, expect, it } from "vitest";
import { exceeds, formatAmount, reaches, requirePositiveAmount, roundMoney, toMillimes, withinTolerance } from "./money";

describe("roundMoney", () => {
  // Cases where Math.round(x * 1000) / 1000 is wrong: the product is rounded, not the stored value.
  it.each([
    [1.0005, 1.0],
    [1.0045, 1.004],
    [-0.0625, -0.063],
    [0.0625, 0.063],
    [-1.0005, -1.0],
    [2.0005, 2.001],
    [1234567.8915, 1234567.891],
    [0.1 + 0.2, 0.3],
    [12.3456, 12.346],
  ])("rounds %s to %s", (value, expected) => {
    expect(roundMoney(value)).toBe(expected);
  });

  it.each([[undefined], [null], [""], ["abc"], [Number.NaN], [Number.POSITIVE_INFINITY]])(
    "reads %s as 0",
    (value) => {
      expect(roundMoney(value)).toBe(0);
    },
  );

  it("reads numeric text and never answers −0", () => {
    expect(roundMoney(" 19.0006 ")).toBe(19.001);
    expect(Object.is(roundMoney(-0.0004), 0)).toBe(true);
  });
});

describe("formatAmount", () => {
  it.each([
    [12.5, "12.500 TND"],
    [-3, "-3.000 TND"],
    [0, "0.000 TND"],
    [1234567.891, "1234567.891 TND"],
    [1.0005, "1.000 TND"],
    [-0.0625, "-0.063 TND"],
    [-0.0004, "0.000 TND"],
  ])("formats %s as %s", (value, expected) => {
    expect(formatAmount(value)).toBe(expected);
  });
});

describe("comparisons in whole millimes", () => {
  // [paid, total, settled]: a float comparison "paid >= total - 0.001" gets the first three wrong.
  it.each([
    [12.899, 12.9, true],
    [11.899, 11.9, true],
    [36.699, 36.7, true],
    [12.344, 12.345, true],
    [100.0, 100.001, true],
    [100.0, 100.002, false],
    [0.1 + 0.2, 0.3, true],
    [0, 0.001, true],
    [0, 0.002, false],
  ])("paid %s of %s settled: %s", (paid, total, settled) => {
    expect(reaches(paid, total)).toBe(settled);
    expect(exceeds(total, paid)).toBe(!settled);
  });

  it("converts to millimes and compares within one", () => {
    expect(toMillimes(12.345)).toBe(12345);
    expect(toMillimes(0.1 + 0.2)).toBe(300);
    expect(Object.is(toMillimes(-0.0004), 0)).toBe(true);
    expect(withinTolerance(100.001, 100)).toBe(true);
    expect(withinTolerance(99.998, 100)).toBe(false);
  });

  it("checks an amount at a service's entrance", () => {
    expect(requirePositiveAmount("12.3456")).toBe(12.346);
    for (const bad of [0, -1, 0.0004, Number.NaN, "abc", "", null, undefined, Number.POSITIVE_INFINITY]) {
      expect(() => requirePositiveAmount(bad)).toThrow("Le montant doit être un nombre supérieur à zéro.");
    }
  });
});
