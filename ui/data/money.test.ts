import { describe, expect, it } from "vitest";
import { formatAmount, roundMoney } from "./money";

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
