// The money rules of the front end: Tunisian dinars to three decimals, compared in whole millimes.
// Every service rounds, checks and compares amounts through this module, never by a raw float
// difference (0.1 + 0.2 is not 0.3 as floats; 12.899 ≥ 12.900 − 0.001 is false as floats).

// Rounds to the nearest thousandth of the exact binary value, an exact half going away from zero;
// this is what writing the number with three decimals and reading it back gives. Multiplying by
// 1000 first would round the product instead (1.0005 would wrongly become 1.001, −0.0625 −0.062).
// Absent, empty or non-numeric values count as 0, and −0 is answered as 0.
export function roundMoney(value: unknown): number {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? 0 : Number(value);
  if (!Number.isFinite(n)) return 0;
  return Number(n.toFixed(3)) + 0;
}

// The amount as a whole number of millimes (12.345 → 12345), after the rounding above.
export function toMillimes(value: unknown): number {
  return Math.round(roundMoney(value) * 1000) + 0;
}

// Two amounts that differ by at most this many millimes are the same amount for every cap, lock
// and "fully paid" rule.
export const TOLERANCE_MILLIMES = 1;

// Whether the two amounts are within one millime of each other.
export function withinTolerance(a: unknown, b: unknown): boolean {
  return Math.abs(toMillimes(a) - toMillimes(b)) <= TOLERANCE_MILLIMES;
}

// Whether `value` is above `bound` by more than the tolerance (a cap is broken).
export function exceeds(value: unknown, bound: unknown): boolean {
  return toMillimes(value) - toMillimes(bound) > TOLERANCE_MILLIMES;
}

// Whether `value` reaches `bound` within the tolerance (an invoice paid 12.899 of 12.900 is settled).
export function reaches(value: unknown, bound: unknown): boolean {
  return !exceeds(bound, value);
}

// What is left of `total` once `part` is taken, as the two amounts show: the difference of their
// rounded values, so that a row's rest is its shown total less its shown part, to the millime.
export function amountLeft(total: unknown, part: unknown): number {
  return roundMoney(roundMoney(total) - roundMoney(part));
}

// `toMillimes` in SQL: an expression in whole millimes (NULL stays NULL), to sum or to compare with
// integers. The host's money_millimes rounds the amount as roundMoney does; ROUND(x * 1000) would
// round the product instead, 1.0005 giving 1001 where the page shows 1.000.
export function millimesSql(expression: string): string {
  return `money_millimes(${expression})`;
}

// `roundMoney` in SQL (NULL stays NULL): the millimes above read back as dinars, the same double as
// the page's for every amount below 2^53 millimes (about 9 × 10^12 TND).
export function roundMoneySql(expression: string): string {
  return `(${millimesSql(expression)} / 1000.0)`;
}

// An amount read back from SQL in whole millimes (a sum of `millimesSql`); none reads as 0.
export function amountOfMillimes(value: unknown): number {
  return (Number(value) || 0) / 1000;
}

// The amount to three decimals, or null when it is not a finite number above 0 once rounded.
export function positiveAmount(value: unknown): number | null {
  const n = typeof value === "number" ? value : Number(value);
  if (!Number.isFinite(n)) return null;
  const amount = roundMoney(n);
  return amount > 0 ? amount : null;
}

// The amount check at a service's entrance: finite, above zero, rounded; else the given refusal.
export function requirePositiveAmount(value: unknown, refusal = "Le montant doit être un nombre supérieur à zéro."): number {
  const amount = positiveAmount(value);
  if (amount === null) throw new Error(refusal);
  return amount;
}

// The amount with exactly three decimals and " TND", e.g. "12.500 TND", "-3.000 TND".
export function formatAmount(amount: number): string {
  return `${roundMoney(amount).toFixed(3)} TND`;
}
