// The status rule of an invoice (customer or supplier) from its total and paid amount, and the
// refusal of a correction that would take an invoice below what is settled on it: paid, or
// credited by its credit notes.
import { exceeds, formatAmount, roundMoney, toMillimes } from "./money";

export type InvoiceStatus = "unpaid" | "partially_paid" | "paid" | "cancelled";

// A stored "cancelled" stays; otherwise paid ≥ total is "paid", any positive paid amount
// "partially_paid", else "unpaid". Compared exactly in whole millimes, without the one-millime
// tolerance of the caps and locks.
export function computeInvoiceStatus(total: unknown, paid: unknown, currentStatus: string | null | undefined): InvoiceStatus {
  if (currentStatus === "cancelled") return "cancelled";
  const paidMillimes = toMillimes(paid);
  if (paidMillimes >= toMillimes(total)) return "paid";
  if (paidMillimes > 0) return "partially_paid";
  return "unpaid";
}

// The refusal of a correction (a line change, a rebuild from delivery notes) that would bring an
// invoice's total below what is already paid on it, by more than the tolerance; null when the new
// total still covers the paid amount. The same words for a customer's and a supplier's invoice.
export function totalBelowPaidRefusal(invoiceNumber: string, newTotal: unknown, paid: unknown): string | null {
  if (!exceeds(paid, newTotal)) return null;
  return `Modification refusée : la facture ${invoiceNumber} passerait à ${formatAmount(roundMoney(newTotal))}, en dessous des ${formatAmount(roundMoney(paid))} déjà payés.`;
}

// One credit note made from the invoice, whatever became of it (available, attached, refunded):
// its number, its total and what it credits of each article.
export interface InvoiceCredit {
  number: string;
  total: number;
  articles: { productId: number; name: string; quantity: number }[];
}

// The invoice as a correction would leave it: its total and the quantity it bills of each article.
export interface CorrectedInvoice {
  total: number;
  billed: Map<number, number>;
}

// Quantities compared in thousandths, so sums of decimal quantities compare as typed.
const thousandths = (quantity: number) => Math.round((Number(quantity) || 0) * 1000);
const quantityText = (quantity: number) => String(thousandths(quantity) / 1000);

// "l'avoir A" or "les avoirs A (x), B (y) et C (z)", each with what it credits.
function creditNotesText(parts: { number: string; credited: string }[]): string {
  if (parts.length === 1) return `l'avoir ${parts[0].number}`;
  const named = parts.map((part) => `${part.number} (${part.credited})`);
  return `les avoirs ${named.slice(0, -1).join(", ")} et ${named[named.length - 1]}`;
}

// What is settled on an invoice bounds every correction of it: the refusal of one that would bill
// less of an article than its credit notes credit of it, a total below what is paid on it, or a
// total below what its credit notes credit; null when the corrected invoice covers all three.
// Credit notes made from the invoice credit it even when their value went to another invoice or
// back to the client, so every one of them counts.
export function settledCoverRefusal(invoiceNumber: string, corrected: CorrectedInvoice, paid: unknown, credits: InvoiceCredit[]): string | null {
  const byArticle = new Map<number, { name: string; quantity: number; parts: { number: string; credited: string }[] }>();
  for (const credit of credits) {
    for (const article of credit.articles) {
      const entry = byArticle.get(article.productId) ?? { name: article.name, quantity: 0, parts: [] };
      entry.quantity += Number(article.quantity) || 0;
      entry.parts.push({ number: credit.number, credited: quantityText(article.quantity) });
      byArticle.set(article.productId, entry);
    }
  }
  for (const [productId, credited] of byArticle) {
    const billed = corrected.billed.get(productId) ?? 0;
    if (thousandths(billed) < thousandths(credited.quantity)) {
      return `Modification refusée : la facture ${invoiceNumber} facturerait ${quantityText(billed)} « ${credited.name} », moins que les ${quantityText(credited.quantity)} crédités par ${creditNotesText(credited.parts)}.`;
    }
  }
  const belowPaid = totalBelowPaidRefusal(invoiceNumber, corrected.total, paid);
  if (belowPaid !== null) return belowPaid;
  const creditedTotal = roundMoney(credits.reduce((sum, credit) => roundMoney(sum + roundMoney(credit.total)), 0));
  if (!exceeds(creditedTotal, corrected.total)) return null;
  const parts = credits.map((credit) => ({ number: credit.number, credited: formatAmount(credit.total) }));
  return `Modification refusée : la facture ${invoiceNumber} passerait à ${formatAmount(roundMoney(corrected.total))}, en dessous des ${formatAmount(creditedTotal)} crédités par ${creditNotesText(parts)}.`;
}
