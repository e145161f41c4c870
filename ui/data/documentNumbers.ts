// Parsing and matching of document numbers such as "FC-00042", older delivery-note numbers with a
// shipment rank ("BL-00012-02") and credit-note numbers ("FA-00042-01").

// Sequences above this are not counter values (a typed or imported oddity) and count as 0.
export const MAX_DOCUMENT_SEQUENCE = 99_999_999;

const TWO_DIGITS = /^\d{2}$/;
const LEADING_INTEGER = /^\s*\+?(\d+)/;

// The integer a number carries: its last "-" part, or the one before a trailing two-digit rank
// when there are three parts or more. 0 when there is none or it exceeds the counter range.
export function documentNumberSequence(text: string | null | undefined): number {
  if (!text) return 0;
  const parts = text.trim().split("-");
  if (parts.length < 2) return 0;
  let part = parts[parts.length - 1];
  if (parts.length >= 3 && TWO_DIGITS.test(part)) part = parts[parts.length - 2];
  const digits = LEADING_INTEGER.exec(part);
  if (!digits) return 0;
  const value = Number(digits[1]);
  return value > MAX_DOCUMENT_SEQUENCE ? 0 : value;
}

// Upper-cased text after the first "-" (the whole text when there is none): fc-00042 → 00042.
export function documentNumberSuffix(text: string | null | undefined): string {
  const upper = (text ?? "").trim().toUpperCase();
  const dash = upper.indexOf("-");
  return dash < 0 ? upper : upper.slice(dash + 1);
}

// The key by which payments, credit notes and searches find a document: the digits of the suffix
// without leading zeros (FC-00042 → 42, BL-00012-02 → 1202), or the blank-free suffix when it
// has no digit (FC-ABC → ABC).
export function normalizeDocumentNumber(text: string | null | undefined): string {
  const plain = documentNumberSuffix(text);
  const digitsKey = keyOfDigits(plain);
  if (digitsKey !== undefined) return digitsKey;
  const suffix = plain.replace(/\s+/g, "");
  const digits = suffix.replace(/\D+/g, "");
  if (!digits) return suffix;
  return digits.replace(/^0+/, "") || "0";
}

// The key of a suffix of digits 0-9 alone ("00042" → "42", "000" → "0"), found without regular
// expressions since a list keys tens of thousands of numbers; undefined for any other suffix.
function keyOfDigits(suffix: string): string | undefined {
  if (suffix.length === 0) return undefined;
  let start = -1;
  for (let index = 0; index < suffix.length; index++) {
    const code = suffix.charCodeAt(index);
    if (code < 48 || code > 57) return undefined;
    if (start < 0 && code !== 48) start = index;
  }
  return start < 0 ? "0" : suffix.slice(start);
}

// Whether a typed reference designates the number: same text ignoring case, contained in it,
// same suffix or same normalised key. An empty query matches every non-empty number.
export function documentNumberMatches(text: string | null | undefined, query: string | null | undefined): boolean {
  const number = (text ?? "").trim();
  if (!number) return false;
  const typed = (query ?? "").trim();
  const upperNumber = number.toUpperCase();
  const upperTyped = typed.toUpperCase();
  return (
    upperNumber === upperTyped ||
    upperNumber.includes(upperTyped) ||
    documentNumberSuffix(number) === documentNumberSuffix(typed) ||
    normalizeDocumentNumber(number) === normalizeDocumentNumber(typed)
  );
}

export interface DeliveryNoteNumberParts {
  blBaseNumber: string;
  shipmentSequence: number;
}

// BL-00012-02 → BL-00012 and shipment 2; a number without a two-digit rank is shipment 1.
export function splitDeliveryNoteNumber(text: string | null | undefined): DeliveryNoteNumberParts {
  const trimmed = (text ?? "").trim();
  const parts = trimmed.split("-");
  const last = parts[parts.length - 1];
  if (parts.length >= 3 && TWO_DIGITS.test(last)) {
    return { blBaseNumber: parts.slice(0, -1).join("-"), shipmentSequence: Number(last) };
  }
  return { blBaseNumber: trimmed, shipmentSequence: 1 };
}

// The key that groups credit notes by the invoice or delivery note they come from; a shipment
// rank does not take part in it (BL-00012-02 → 12).
export function flowSuffixNorm(text: string | null | undefined): string {
  const trimmed = (text ?? "").trim();
  if (/^(?:BL|FC)-/i.test(trimmed)) return normalizeDocumentNumber(splitDeliveryNoteNumber(trimmed).blBaseNumber);
  return normalizeDocumentNumber(trimmed);
}
