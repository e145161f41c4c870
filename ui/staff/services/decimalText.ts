// Reading an amount typed in a French form: the first comma is the decimal point, and the longest
// leading decimal number is taken ("12,5 TND" → 12.5); null when the text does not begin with one.
const LEADING_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)/;

export function readLeadingDecimal(text: string): number | null {
  const match = LEADING_DECIMAL.exec(text.trim().replace(",", "."));
  return match ? Number(match[0]) : null;
}
