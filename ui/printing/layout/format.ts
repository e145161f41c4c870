// Shared print formatting: figures as the printed pages show them, and the recurring band and rule
// styles of the page blocks.
import { roundMoney } from "../../data/money";

// Three decimals, no currency: 12.5 → "12.500".
export function amount3(value: number | null | undefined): string {
  return roundMoney(value ?? 0).toFixed(3);
}

// A quantity as written, in its shortest form: 2, 2.5.
export function quantityText(value: number | null | undefined): string {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? String(n) : "0";
}

// The text of a document's page and of its measured copy, so that both lay their lines out alike
// (ui/styles.css: whole-pixel lines).
export const documentText = "document-text text-[13px] text-black";

export const greyBand = "bg-[rgb(243_244_246)]";
export const rule = "border-black";
export const softRule = "border-black/30";
