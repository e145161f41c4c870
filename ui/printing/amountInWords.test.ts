import { describe, expect, it } from "vitest";
import { amountInFrenchWords, capitalizeWords } from "./amountInWords";

describe("amountInFrenchWords", () => {
  it.each<[number, string]>([
    [0, "Zéro Dinars 0 Millime"],
    [1, "Un Dinar 0 Millime"],
    [21, "Vingt Et Un Dinars 0 Millime"],
    [70, "Soixante-Dix Dinars 0 Millime"],
    [71, "Soixante Et Onze Dinars 0 Millime"],
    [80, "Quatre-Vingts Dinars 0 Millime"],
    [81, "Quatre-Vingt-Un Dinars 0 Millime"],
    [91, "Quatre-Vingt-Onze Dinars 0 Millime"],
    [99, "Quatre-Vingt-Dix-Neuf Dinars 0 Millime"],
    [100, "Cent Dinars 0 Millime"],
    [101, "Cent Un Dinars 0 Millime"],
    [180, "Cent Quatre-Vingts Dinars 0 Millime"],
    [200, "Deux Cent Dinars 0 Millime"],
    [1000, "Mille Dinars 0 Millime"],
    [1001, "Mille Un Dinars 0 Millime"],
    [21_000, "Vingt Et Un Mille Dinars 0 Millime"],
    [80_000, "Quatre-Vingts Mille Dinars 0 Millime"],
    [200_000, "Deux Cent Mille Dinars 0 Millime"],
    [1_000_000, "Un Million Dinars 0 Millime"],
    [2_000_000, "Deux Millions Dinars 0 Millime"],
    [1_000_000_000, "Mille Millions Dinars 0 Millime"],
    [0.001, "Zéro Dinars Un Millime"],
    [0.071, "Zéro Dinars Soixante Et Onze Millimes"],
    [1.001, "Un Dinar Un Millime"],
    [12.345, "Douze Dinars Trois Cent Quarante-Cinq Millimes"],
    [
      1_234_567.891,
      "Un Million Deux Cent Trente-Quatre Mille Cinq Cent Soixante-Sept Dinars Huit Cent Quatre-Vingt-Onze Millimes",
    ],
    [-12.5, "Douze Dinars Cinq Cent Millimes"],
    [0.9995, "Un Dinar 0 Millime"], // rounds up to the next dinar
    [-0.0004, "Zéro Dinars 0 Millime"],
  ])("writes %s as %s", (amount, expected) => {
    expect(amountInFrenchWords(amount)).toBe(expected);
  });

  it.each([Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY])("writes %s as zero", (amount) => {
    expect(amountInFrenchWords(amount)).toBe("Zéro Dinars 0 Millime");
  });
});

it("capitalizeWords keeps blanks and hyphens in place", () => {
  expect(capitalizeWords("vingt et un")).toBe("Vingt Et Un");
  expect(capitalizeWords("quatre-vingt-dix")).toBe("Quatre-Vingt-Dix");
  expect(capitalizeWords("  zéro  dinars ")).toBe("  Zéro  Dinars ");
});
