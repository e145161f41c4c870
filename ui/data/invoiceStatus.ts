// The status rule of an invoice (customer or supplier) from its total and paid amount, and the
// refusals of a correction that would take an invoice below what is settled on it: paid, or
// credited by its credit notes at the price they credited; or that would leave less out of stock
// for it than its credit notes took back.
import { exceeds, formatAmount, millimesSql, roundMoney, toMillimes } from "./money";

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

// The price, TVA rate and discount an article is billed or credited at.
export interface Terms {
  unitPrice: number;
  tvaRate: number;
  remise: number;
}

// One credit note made from the invoice, whatever became of it (available, attached, refunded):
// its number, its total and what it credits, one entry per article and terms, in line order.
export interface InvoiceCredit {
  number: string;
  total: number;
  lines: (Terms & { productId: number; name: string; quantity: number })[];
}

// The invoice as a correction would leave it: its total and its lines.
export interface CorrectedInvoice {
  total: number;
  lines: (Terms & { productId: number; quantity: number })[];
}

// Quantities, rates and discounts compared in thousandths, so sums of decimal quantities compare
// as typed.
const thousandths = (quantity: number) => Math.round((Number(quantity) || 0) * 1000);
const quantityText = (quantity: number) => String(thousandths(quantity) / 1000);

// Two lines bill (or credit) an article on the same terms when their keys are equal: the price in
// whole millimes, the rate and the discount in thousandths.
export function termsKey(terms: Terms): string {
  return [toMillimes(terms.unitPrice), thousandths(terms.tvaRate), thousandths(terms.remise)].join("|");
}

// "l'avoir A" or "les avoirs A (x), B (y) et C (z)", each with what it credits.
function creditNotesText(parts: { number: string; credited: string }[]): string {
  if (parts.length === 1) return `l'avoir ${parts[0].number}`;
  const named = parts.map((part) => `${part.number} (${part.credited})`);
  return `les avoirs ${named.slice(0, -1).join(", ")} et ${named[named.length - 1]}`;
}

type CreditedLine = InvoiceCredit["lines"][number];

// What the credit notes credit (or take back into stock) under one key (an article, or an article
// on given terms): the first line met, the quantity and, per credit note in order, its number and
// its quantity.
interface Credited<L = CreditedLine> {
  line: L;
  quantity: number;
  byNote: Map<string, number>;
}

function addCredited<K, L extends { quantity: number }>(into: Map<K, Credited<L>>, key: K, line: L, number: string) {
  const entry = into.get(key) ?? { line, quantity: 0, byNote: new Map<string, number>() };
  const quantity = Number(line.quantity) || 0;
  entry.quantity += quantity;
  entry.byNote.set(number, (entry.byNote.get(number) ?? 0) + quantity);
  into.set(key, entry);
}

const partsOf = (credited: Credited<unknown>) => [...credited.byNote].map(([number, quantity]) => ({ number, credited: quantityText(quantity) }));

// Quantity the corrected lines bill under each key.
function billedBy(lines: CorrectedInvoice["lines"], keyOf: (line: CorrectedInvoice["lines"][number]) => string): Map<string, number> {
  const billed = new Map<string, number>();
  for (const line of lines) billed.set(keyOf(line), (billed.get(keyOf(line)) ?? 0) + (Number(line.quantity) || 0));
  return billed;
}

// What is settled on an invoice bounds every correction of it: the refusal of one that would bill
// less of an article than its credit notes credit of it, a total below what is paid on it, a total
// below what its credit notes credit, or an article credited at a price, rate or discount that the
// invoice would no longer bill it at (for as many units); null when the corrected invoice covers
// all four. Credit notes made from the invoice credit it even when their value went to another
// invoice or back to the client, so every one of them counts.
export function settledCoverRefusal(invoiceNumber: string, corrected: CorrectedInvoice, paid: unknown, credits: InvoiceCredit[]): string | null {
  const byArticle = new Map<string, Credited>();
  const byTerms = new Map<string, Credited>();
  for (const credit of credits) {
    for (const line of credit.lines) {
      addCredited(byArticle, String(line.productId), line, credit.number);
      addCredited(byTerms, `${line.productId}|${termsKey(line)}`, line, credit.number);
    }
  }
  const billed = billedBy(corrected.lines, (line) => String(line.productId));
  for (const [productId, credited] of byArticle) {
    const quantity = billed.get(productId) ?? 0;
    if (thousandths(quantity) < thousandths(credited.quantity)) {
      return `Modification refusée : la facture ${invoiceNumber} facturerait ${quantityText(quantity)} « ${credited.line.name} », moins que les ${quantityText(credited.quantity)} crédités par ${creditNotesText(partsOf(credited))}.`;
    }
  }
  const belowPaid = totalBelowPaidRefusal(invoiceNumber, corrected.total, paid);
  if (belowPaid !== null) return belowPaid;
  const creditedTotal = roundMoney(credits.reduce((sum, credit) => roundMoney(sum + roundMoney(credit.total)), 0));
  if (exceeds(creditedTotal, corrected.total)) {
    const parts = credits.map((credit) => ({ number: credit.number, credited: formatAmount(credit.total) }));
    return `Modification refusée : la facture ${invoiceNumber} passerait à ${formatAmount(roundMoney(corrected.total))}, en dessous des ${formatAmount(creditedTotal)} crédités par ${creditNotesText(parts)}.`;
  }
  const billedOnTerms = billedBy(corrected.lines, (line) => `${line.productId}|${termsKey(line)}`);
  for (const [key, credited] of byTerms) {
    if (thousandths(billedOnTerms.get(key) ?? 0) >= thousandths(credited.quantity)) continue;
    const { unitPrice, tvaRate, remise } = credited.line;
    const discount = thousandths(remise) > 0 ? `, remise ${quantityText(remise)} %` : "";
    const notes = credited.byNote.size === 1 ? "l'avoir" : "ces avoirs";
    return `Modification refusée : « ${credited.line.name} » est crédité au prix de la facture ${invoiceNumber} (${formatAmount(roundMoney(unitPrice))} HT${discount}, TVA ${quantityText(tvaRate)} %) par ${creditNotesText(partsOf(credited))}. Supprimez ou refaites ${notes} avant de changer le prix, la remise ou la TVA de cet article.`;
  }
  return null;
}

// What one credit note of an invoice took back into stock of one article.
export interface StockReturn {
  number: string;
  productId: number;
  name: string;
  quantity: number;
}

// What the credit notes of an invoice took back into stock never exceeds what left the stock for
// it: the refusal of a correction of its delivery notes that would leave less of an article out of
// stock (`leftAfter`, product id → quantity) than they took back of it; null otherwise. Only a
// correction that lowers what left (`leftBefore`) is refused, so a note saved with another date
// or client is never held up by returns booked before this rule.
export function returnsAboveStockLeftRefusal(
  invoiceNumber: string,
  leftBefore: Map<number, number>,
  leftAfter: Map<number, number>,
  returns: StockReturn[],
): string | null {
  const byArticle = new Map<number, Credited<StockReturn>>();
  for (const line of returns) addCredited(byArticle, line.productId, line, line.number);
  for (const [productId, returned] of byArticle) {
    const left = thousandths(leftAfter.get(productId) ?? 0);
    if (left >= thousandths(returned.quantity) || left >= thousandths(leftBefore.get(productId) ?? 0)) continue;
    const count = quantityText(returned.quantity);
    const by = creditNotesText(partsOf(returned));
    if (left <= 0) {
      return `Modification refusée : pour la facture ${invoiceNumber}, plus aucun « ${returned.line.name} » ne resterait sorti du stock, alors que ${count} ont été remis en stock par ${by}.`;
    }
    return `Modification refusée : pour la facture ${invoiceNumber}, seuls ${quantityText(left / 1000)} « ${returned.line.name} » resteraient sortis du stock, moins que les ${count} remis en stock par ${by}.`;
  }
  return null;
}

// The status rule above in SQL, over an invoice's total, its paid amount in whole millimes and its
// stored status.
export function invoiceStatusSql(total: string, paidMillimes: string, stored: string): string {
  return `(CASE WHEN ${stored} = 'cancelled' THEN 'cancelled' WHEN ${paidMillimes} >= ${millimesSql(`COALESCE(${total}, 0)`)} THEN 'paid'
    WHEN ${paidMillimes} > 0 THEN 'partially_paid' ELSE 'unpaid' END)`;
}
