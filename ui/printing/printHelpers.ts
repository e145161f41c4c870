// Small helpers shared by the page layout, the receipt, the preview and the file naming.
import { formatDate } from "../data/dates";
import { roundMoney } from "../data/money";
import type { PrintLine } from "./printDocument";

export interface LineTotals {
  total_ht: number;
  tva_amount: number;
  total_ttc: number;
}

// The tax is rounded once, after the sum, so the lines' shares are not rounded one by one.
// No stamp duty is added.
export function computeLineTotals(lines: readonly PrintLine[]): LineTotals {
  let ht = 0;
  let tva = 0;
  for (const line of lines) {
    const total = Number(line.total) || 0;
    ht += total;
    tva += (total * (Number(line.tva_rate) || 0)) / 100;
  }
  const total_ht = roundMoney(ht);
  const tva_amount = roundMoney(tva);
  return { total_ht, tva_amount, total_ttc: roundMoney(total_ht + tva_amount) };
}

// "dd/mm/yyyy" of the local day; "—" for nothing and for text that is no readable date.
export function formatPrintDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  try {
    return formatDate(value);
  } catch {
    return "—";
  }
}

const DOCUMENT_PREFIX = /^(?:DEV|BC|BL|FC|FF|FA|REG|ENT|SOR)-/i;

// "FC-00042" → "00042", "FA-00042-01" → "00042-01"; only a code followed by a hyphen is taken off
// ("REG 00007" and "BL00001" stay as they are). A missing number reads as empty text.
export function stripDocumentPrefix(number: string | null | undefined): string {
  return (number ?? "").replace(DOCUMENT_PREFIX, "");
}

const UNSAFE_IN_FILE_NAME = new Set(["<", ">", ":", '"', "/", "\\", "|", "?", "*"]);

// The text made safe as part of a file name: reserved characters and control characters become
// "_", surrounding white space goes, and nothing left (or no text at all) gives "document".
export function sanitizeFileName(text: string | null | undefined): string {
  const replaced = Array.from(text ?? "", (char) =>
    UNSAFE_IN_FILE_NAME.has(char) || char.charCodeAt(0) <= 0x1f ? "_" : char,
  ).join("");
  const trimmed = replaced.trim();
  return trimmed === "" ? "document" : trimmed;
}
