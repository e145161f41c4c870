// Lines and totals of the three supplier documents (purchase order, goods receipt, supplier
// invoice). How to use: an editor turns its line panel into a line with `computeSupplierLine`
// (an error text means "alert and add nothing"), recomputes `computeSupplierDocumentTotals` from
// its list at every change, and hands `buildSupplierDocumentInput` to its service on save. A free
// line has article id -1 and is never in stock; there is no stamp duty.
import { readTypedAmount, readTypedNumber, typedNumberRefusal } from "../../data/typedNumber";
import { roundMoney } from "../../data/money";

/** Article id of a free line (a designation typed by the user, no article). */
export const FREE_LINE_ID = -1;

export type SupplierLineEntryMode = "catalogue" | "libre";

export interface SupplierDocumentLine {
  product_id: number;
  product_name: string;
  free_label?: string;
  quantity: number;
  unit_price: number;
  remise: number;
  tva_rate: number;
  total: number;
  tva_amount: number;
}

/** What the line panel holds when "Ajouter" is pressed; number fields as typed. */
export interface SupplierLineEntry {
  mode: SupplierLineEntryMode;
  article: { id: number; name: string } | null;
  designation: string;
  quantity: string | number;
  unitPrice: string | number;
  remise: string | number;
  tvaRate: string | number;
}

export interface SupplierDocumentTotals {
  subtotal: number;
  tva_amount: number;
  total_amount: number;
  /** VAT / subtotal as a fraction (0.19), 0 when the subtotal is 0; not rounded. */
  effective_tva_rate: number;
}

/** The argument record shared by the three services (each adds its own fields). */
export interface SupplierDocumentInput extends SupplierDocumentTotals {
  document_number: string;
  fournisseur_id: number;
  date: string;
  notes?: string;
  lines: SupplierDocumentLine[];
}

/** A field's text as a number; text that does not read as a number counts as 0. */
export function readEntryNumber(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  const text = value === null || value === undefined ? "" : String(value).trim();
  if (text === "") return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

export const isFreeLine = (line: { product_id: number }) => Number(line.product_id) === FREE_LINE_ID;

/** Net amount and VAT of a line, each rounded to three decimals. */
export function lineAmounts(quantity: number, unitPrice: number, remise: number, tvaRate: number) {
  const total = roundMoney(quantity * unitPrice * (1 - remise / 100));
  return { total, tva_amount: roundMoney((total * tvaRate) / 100) };
}

const ENTRY_FIELDS = [
  ["quantity", "Quantité"],
  ["unitPrice", "Prix d'achat HT"],
  ["remise", "Remise %"],
  ["tvaRate", "TVA %"],
] as const;

/** The line the panel makes, or the alert that refuses it. The fields are read by the typed-number
 * rule, negatives included (the line's own rules judge them), the price to the millime; a text it
 * refuses adds nothing. */
export function computeSupplierLine(entry: SupplierLineEntry): { line: SupplierDocumentLine } | { error: string } {
  for (const [key, label] of ENTRY_FIELDS) {
    const refusal = typedNumberRefusal(String(entry[key]), { negative: true });
    if (refusal) return { error: `${label} : ${refusal}` };
  }
  const typed = (value: string | number, read = readTypedNumber) => read(String(value), { negative: true }) ?? 0;
  const remise = Math.min(100, Math.max(0, typed(entry.remise)));
  const quantity = typed(entry.quantity);
  const unitPrice = typed(entry.unitPrice, readTypedAmount);
  const tvaRate = typed(entry.tvaRate);
  const amounts = lineAmounts(quantity, unitPrice, remise, tvaRate);
  const common = { quantity, unit_price: unitPrice, remise, tva_rate: tvaRate, ...amounts };
  if (entry.mode === "libre") {
    const label = entry.designation.trim();
    if (!label) return { error: "Veuillez saisir une désignation pour l'article libre." };
    if (!(quantity > 0)) return { error: "Veuillez saisir une quantité valide." };
    return { line: { product_id: FREE_LINE_ID, product_name: label, free_label: label, ...common } };
  }
  if (!entry.article || !(quantity > 0)) return { error: "Veuillez sélectionner un article et une quantité valide" };
  return { line: { product_id: entry.article.id, product_name: entry.article.name, ...common } };
}

export function computeSupplierDocumentTotals(lines: readonly Pick<SupplierDocumentLine, "total" | "tva_amount">[]): SupplierDocumentTotals {
  const subtotal = roundMoney(lines.reduce((sum, line) => sum + Number(line.total), 0));
  const tva = roundMoney(lines.reduce((sum, line) => sum + Number(line.tva_amount), 0));
  return {
    subtotal,
    tva_amount: tva,
    total_amount: roundMoney(subtotal + tva),
    effective_tva_rate: subtotal > 0 ? tva / subtotal : 0,
  };
}

/** The header fields as an editor holds them when it saves. */
export interface SupplierDocumentDraft {
  document_number: string;
  fournisseur_id: string;
  date: string;
  notes: string;
  lines: SupplierDocumentLine[];
}

export function buildSupplierDocumentInput(draft: SupplierDocumentDraft): SupplierDocumentInput {
  const notes = draft.notes.trim();
  return {
    document_number: draft.document_number.trim(),
    fournisseur_id: Number.parseInt(draft.fournisseur_id, 10),
    date: draft.date,
    ...computeSupplierDocumentTotals(draft.lines),
    ...(notes ? { notes } : {}),
    lines: draft.lines.map((line) => ({ ...line })),
  };
}
