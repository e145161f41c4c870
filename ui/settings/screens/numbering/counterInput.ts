// What a counter card derives from the typed text at every keystroke.
import { readTypedNumber } from "../../../data/typedNumber";

// The number in decimal, padded on the left with zeros to five characters (longer ones in full).
export function fiveDigits(n: number): string {
  return String(n).padStart(5, "0");
}

// The whole number the text holds by the typed-number rule ("1 000" → 1000), or null: a text with
// decimals, a sign or anything else ("12,5", "1.000", "1e3", "-3") is no number, which the card
// refuses rather than store a number near it.
export function enteredNumber(text: string): number | null {
  return readTypedNumber(text, { whole: true });
}

export function isChanged(text: string, savedNumber: number): boolean {
  return text.trim() !== String(savedNumber);
}

export function validationMessage(text: string, savedNumber: number, maxExistingSuffix: number): string | null {
  const trimmed = text.trim();
  const entered = enteredNumber(text);
  const changed = isChanged(text, savedNumber);
  if (trimmed !== "" && (entered === null || entered < 1)) {
    return "Veuillez saisir un nombre entier supérieur ou égal à 1.";
  }
  if (trimmed !== "" && changed && maxExistingSuffix > 0 && entered !== null && entered <= maxExistingSuffix) {
    return `Doit être supérieur au dernier numéro existant (${fiveDigits(maxExistingSuffix)}).`;
  }
  if (trimmed === "" && changed) return "Veuillez saisir un numéro de document.";
  return null;
}

export function previewNumber(text: string): string {
  const entered = enteredNumber(text);
  return entered !== null && entered > 0 ? fiveDigits(entered) : "00001";
}
