// The one money-rounding rule of the front end: Tunisian dinars to three decimals.

// Rounds to the nearest thousandth of the exact binary value, an exact half going away from zero;
// this is what writing the number with three decimals and reading it back gives. Multiplying by
// 1000 first would round the product instead (1.0005 would wrongly become 1.001, −0.0625 −0.062).
// Absent, empty or non-numeric values count as 0, and −0 is answered as 0.
export function roundMoney(value: unknown): number {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? 0 : Number(value);
  if (!Number.isFinite(n)) return 0;
  return Number(n.toFixed(3)) + 0;
}

// The amount with exactly three decimals and " TND", e.g. "12.500 TND", "-3.000 TND".
export function formatAmount(amount: number): string {
  return `${roundMoney(amount).toFixed(3)} TND`;
}
