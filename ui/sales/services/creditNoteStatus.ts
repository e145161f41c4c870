// Numbering and status of credit notes. A credit note is numbered after the invoice it credits
// ("FA-" + the invoice suffix + "-" + a two-digit sequence) without any counter table, and its
// status follows how much of its value has been attached to invoices or refunded.
import type { Executor } from "../../data/database";
import { flowSuffixNorm, normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { reaches, roundMoney, TOLERANCE_MILLIMES, toMillimes } from "../../data/money";

export type CreditNoteStatus = "available" | "partially_used" | "used" | "partially_refunded" | "refunded";

export const creditNoteStatusLabels: Record<CreditNoteStatus, string> = {
  available: "Disponible",
  partially_used: "Partiellement utilisé",
  used: "Utilisé",
  partially_refunded: "Partiellement remboursé",
  refunded: "Remboursé",
};

// The kit Badge variant each status is shown with.
export const creditNoteStatusVariants: Record<CreditNoteStatus, "default" | "secondary" | "outline"> = {
  available: "default",
  partially_used: "secondary",
  used: "outline",
  partially_refunded: "secondary",
  refunded: "outline",
};

// The part of the number taken from the invoice: FC-00042 → 00042; a number without the "FC-"
// prefix gives its normalised key instead.
export function creditNoteInvoiceSuffix(invoiceNumber: string | null | undefined): string {
  const upper = (invoiceNumber ?? "").trim().toUpperCase();
  return upper.startsWith("FC-") ? upper.slice(3) : normalizeDocumentNumber(upper);
}

export function formatCreditNoteNumber(invoiceNumber: string | null | undefined, sequence: number): string {
  return `FA-${creditNoteInvoiceSuffix(invoiceNumber)}-${String(sequence).padStart(2, "0")}`;
}

export interface CreditNoteNumber {
  documentNumber: string;
  flowSuffixNorm: string;
  sequence: number;
}

// The next free number among the credit notes of the invoice: one above the largest sequence of
// the invoice's key, skipping numbers already taken (up to 999 further on).
export async function allocateCreditNoteNumber(
  invoiceNumber: string,
  executor: Executor = getDatabase(),
): Promise<CreditNoteNumber> {
  const key = flowSuffixNorm(invoiceNumber);
  const [row] = await executor.select<{ top: number | null }>(
    "SELECT MAX(avoir_sequence) AS top FROM credit_notes WHERE flow_suffix_norm = ?",
    [key],
  );
  const first = Math.max(1, Math.trunc(Number(row?.top ?? 0) || 0) + 1);
  for (let sequence = first; sequence <= first + 999; sequence++) {
    const documentNumber = formatCreditNoteNumber(invoiceNumber, sequence);
    const taken = await executor.select("SELECT 1 FROM credit_notes WHERE document_number = ?", [documentNumber]);
    if (taken.length === 0) return { documentNumber, flowSuffixNorm: key, sequence };
  }
  throw new Error("Impossible d'allouer un numéro d'avoir unique.");
}

// Consumed to within one millime of the total counts as fully consumed; when both kinds of use are
// present, the larger one names the status.
export function computeCreditNoteStatus(total: unknown, used: unknown, refunded: unknown): CreditNoteStatus {
  // Signs and order compared in whole millimes; negative uses count as none.
  const t = toMillimes(total);
  const u = Math.max(0, toMillimes(used));
  const r = Math.max(0, toMillimes(refunded));
  if (t <= 0) return "available";
  if (reaches((u + r) / 1000, t / 1000)) {
    if (u > 0 && r > 0) return r >= u ? "refunded" : "used";
    return r > 0 ? "refunded" : "used";
  }
  if (u + r > 0) return u > 0 ? "partially_used" : "partially_refunded";
  return "available";
}

// The total of a stored credit note: total_amount, else amount, else 0.
export function creditNoteTotal(row: { total_amount?: number | null; amount?: number | null }): number {
  return roundMoney(row.total_amount || row.amount || 0);
}

export function creditNoteAvailable(total: unknown, used: unknown, refunded: unknown): number {
  return Math.max(0, roundMoney(roundMoney(total) - roundMoney(used) - roundMoney(refunded)));
}

// The three rules above in SQL. The total over a stored credit note's alias; the status and what is
// available over its total, used and refunded amounts in whole millimes.
export function creditNoteTotalSql(note: string): string {
  return `(CASE WHEN ${note}.total_amount THEN ${note}.total_amount WHEN ${note}.amount THEN ${note}.amount ELSE 0 END)`;
}

export function creditNoteStatusSql(total: string, used: string, refunded: string): string {
  const u = `MAX(0, ${used})`;
  const r = `MAX(0, ${refunded})`;
  return `(CASE WHEN ${total} <= 0 THEN 'available'
    WHEN ${total} - (${u} + ${r}) <= ${TOLERANCE_MILLIMES} THEN (CASE WHEN ${r} > 0 AND ${r} >= ${u} THEN 'refunded' ELSE 'used' END)
    WHEN ${u} + ${r} > 0 THEN (CASE WHEN ${u} > 0 THEN 'partially_used' ELSE 'partially_refunded' END)
    ELSE 'available' END)`;
}

export function creditNoteAvailableSql(total: string, used: string, refunded: string): string {
  return `MAX(0, ${total} - ${used} - ${refunded})`;
}
