// The one reading of an amount, price, quantity, rate or discount the user types. It takes the
// French form and the point alike: "12,5" and "12.5" are 12.5, "1 000,5" is 1000.5. The rule:
// - one decimal separator at most, a comma or a point, with digits on both sides;
// - spaces (ordinary, no-break U+00A0, thin U+2009 or narrow no-break U+202F) only between groups
//   of three digits before the separator ("1 000", "12 345 678"), never after it;
// - a leading minus only where the field takes negative numbers.
// Anything else ("1,2,3", "1.000,5", "12 34", "1e3", "12 €") is refused, never read as something
// near it: the field says why and the form saves nothing.
// A whole-number field (a counter, a count of pieces) takes the digits alone, spaces between
// thousands included ("1 000"); an amount is read the same way, then rounded to the millime.
import { roundMoney } from "./money";

export interface TypedNumberOptions {
  // The field takes numbers below zero ("-12,5").
  negative?: boolean;
  // The field takes whole numbers only: no decimal separator at all ("12,5", "12,0", "1.000").
  whole?: boolean;
}

export const TYPED_NUMBER_REFUSAL =
  "Nombre invalide : écrivez par exemple 12,5 ou 1 000,5 (une seule virgule ou un seul point pour les décimales).";
export const WHOLE_NUMBER_REFUSAL = "Nombre entier invalide : écrivez par exemple 12 ou 1 000 (sans virgule ni point).";
export const NEGATIVE_NUMBER_REFUSAL = "Le nombre ne peut pas être négatif.";

const SPACE = "[ \\u00A0\\u2009\\u202F]";
const WHOLE = `(?:\\d+|\\d{1,3}(?:${SPACE}\\d{3})+)`;
const COMPLETE = new RegExp(`^(-?)(${WHOLE})(?:[.,](\\d+))?$`);
// What can still become a number by typing on: "12," and "1 00" while the user is at them.
// A whole-number field never waits on a separator.
const UNFINISHED_WHOLE = [new RegExp(`^-?\\d{1,3}(?:${SPACE}\\d{3})*${SPACE}\\d{0,2}$`), /^-?$/];
const UNFINISHED = [new RegExp(`^-?${WHOLE}[.,]\\d*$`), ...UNFINISHED_WHOLE];
const SPACES = new RegExp(SPACE, "g");

type Reading = { value: number } | { refusal: string } | null;

function reading(text: string, { negative = false, whole: wholeOnly = false }: TypedNumberOptions): Reading {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const refused = { refusal: wholeOnly ? WHOLE_NUMBER_REFUSAL : TYPED_NUMBER_REFUSAL };
  const match = COMPLETE.exec(trimmed);
  if (!match) return refused;
  const [, sign, whole, decimals] = match;
  if (wholeOnly && decimals !== undefined) return refused;
  const value = Number(`${sign}${whole.replace(SPACES, "")}${decimals === undefined ? "" : `.${decimals}`}`);
  if (!Number.isFinite(value)) return refused;
  // Beyond 2^53 a whole number is no longer kept exactly: it would be stored as another one.
  if (wholeOnly && !Number.isSafeInteger(value)) return refused;
  if (sign === "-" && !negative) return { refusal: NEGATIVE_NUMBER_REFUSAL };
  return { value: value + 0 };
}

// The number the text holds, or null when it is empty (blank) or refused.
export function readTypedNumber(text: string, options: TypedNumberOptions = {}): number | null {
  const read = reading(text, options);
  return read !== null && "value" in read ? read.value : null;
}

// Why the text is refused, or null when it is empty (blank) or a number.
export function typedNumberRefusal(text: string, options: TypedNumberOptions = {}): string | null {
  const read = reading(text, options);
  return read !== null && "refusal" in read ? read.refusal : null;
}

// The amount the text holds, rounded to the millime as money.ts rounds it ("0,0005" → 0.001), so
// that what is stored is what every screen shows; null when it is empty or refused. Every field of
// an amount, price or balance is read through here; quantities and rates are not money and are
// read by `readTypedNumber`.
export function readTypedAmount(text: string, options: TypedNumberOptions = {}): number | null {
  const value = readTypedNumber(text, options);
  return value === null ? null : roundMoney(value);
}

// The accepted text written the plain way, with a point and without spaces, its digits kept
// ("1 250,750" → "1250.750"): for a value stored as text that other readers take back. Null when
// the text is empty or refused.
export function plainTypedNumber(text: string, options: TypedNumberOptions = {}): string | null {
  if (readTypedNumber(text, options) === null) return null;
  return text.trim().replace(SPACES, "").replace(",", ".");
}

// An amount kept as text, written the plain way to the millime: as `plainTypedNumber` when it has
// three decimals at most ("19,5" → "19.5"), else with the three of its rounding ("0,0005" →
// "0.001"). Null when the text is empty or refused.
export function plainTypedAmount(text: string, options: TypedNumberOptions = {}): string | null {
  const plain = plainTypedNumber(text, options);
  if (plain === null) return null;
  const decimals = plain.split(".")[1] ?? "";
  return decimals.length <= 3 ? plain : roundMoney(Number(plain)).toFixed(3);
}

// Whether a refused text may still become a number as the user types on ("12,", "1 00", "-"), so
// that a field can wait for the end of typing before it says so.
export function typedNumberUnfinished(text: string, options: TypedNumberOptions = {}): boolean {
  const trimmed = text.trim();
  if (!options.negative && trimmed.startsWith("-")) return false;
  return (options.whole ? UNFINISHED_WHOLE : UNFINISHED).some((pattern) => pattern.test(trimmed));
}
