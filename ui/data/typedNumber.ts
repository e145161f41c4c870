// The one reading of an amount, price, quantity, rate or discount the user types. It takes the
// French form and the point alike: "12,5" and "12.5" are 12.5, "1 000,5" is 1000.5. The rule:
// - one decimal separator at most, a comma or a point, with digits on both sides;
// - spaces (ordinary, no-break U+00A0, thin U+2009 or narrow no-break U+202F) only between groups
//   of three digits before the separator ("1 000", "12 345 678"), never after it;
// - a leading minus only where the field takes negative numbers.
// Anything else ("1,2,3", "1.000,5", "12 34", "1e3", "12 €") is refused, never read as something
// near it: the field says why and the form saves nothing.

export interface TypedNumberOptions {
  // The field takes numbers below zero ("-12,5").
  negative?: boolean;
}

export const TYPED_NUMBER_REFUSAL =
  "Nombre invalide : écrivez par exemple 12,5 ou 1 000,5 (une seule virgule ou un seul point pour les décimales).";
export const NEGATIVE_NUMBER_REFUSAL = "Le nombre ne peut pas être négatif.";

const SPACE = "[ \\u00A0\\u2009\\u202F]";
const WHOLE = `(?:\\d+|\\d{1,3}(?:${SPACE}\\d{3})+)`;
const COMPLETE = new RegExp(`^(-?)(${WHOLE})(?:[.,](\\d+))?$`);
// What can still become a number by typing on: "12," and "1 00" while the user is at them.
const UNFINISHED = [
  new RegExp(`^-?${WHOLE}[.,]\\d*$`),
  new RegExp(`^-?\\d{1,3}(?:${SPACE}\\d{3})*${SPACE}\\d{0,2}$`),
  /^-?$/,
];
const SPACES = new RegExp(SPACE, "g");

type Reading = { value: number } | { refusal: string } | null;

function reading(text: string, { negative = false }: TypedNumberOptions): Reading {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const match = COMPLETE.exec(trimmed);
  if (!match) return { refusal: TYPED_NUMBER_REFUSAL };
  const [, sign, whole, decimals] = match;
  const value = Number(`${sign}${whole.replace(SPACES, "")}${decimals === undefined ? "" : `.${decimals}`}`);
  if (!Number.isFinite(value)) return { refusal: TYPED_NUMBER_REFUSAL };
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

// The accepted text written the plain way, with a point and without spaces, its digits kept
// ("1 250,750" → "1250.750"): for a value stored as text that other readers take back. Null when
// the text is empty or refused.
export function plainTypedNumber(text: string, options: TypedNumberOptions = {}): string | null {
  if (readTypedNumber(text, options) === null) return null;
  return text.trim().replace(SPACES, "").replace(",", ".");
}

// Whether a refused text may still become a number as the user types on ("12,", "1 00", "-"), so
// that a field can wait for the end of typing before it says so.
export function typedNumberUnfinished(text: string, options: TypedNumberOptions = {}): boolean {
  const trimmed = text.trim();
  if (!options.negative && trimmed.startsWith("-")) return false;
  return UNFINISHED.some((pattern) => pattern.test(trimmed));
}
