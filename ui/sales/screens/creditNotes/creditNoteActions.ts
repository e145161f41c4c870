// What the credit notes page offers on a row, and the checks of the refund and attach dialogs before
// they call their service.
import { readTypedAmount } from "../../../data/typedNumber";
import { exceeds, formatAmount, roundMoney, toMillimes } from "../../../data/money";
import type { CreditNoteRecord } from "../../services/creditNotes";

export const NOTHING_AVAILABLE = "Aucun montant disponible";

export interface CreditNoteRowActions {
  edit: boolean;
  delete: boolean;
  refund: { enabled: boolean; tooltip: string };
  attach: { enabled: boolean; tooltip: string };
}

type ActionFields = Pick<CreditNoteRecord, "status" | "used_amount" | "refunded_amount" | "available_amount">;

// Edit and delete only with the grant and while the credit note is "available" (edit also while
// nothing of it was used or refunded); refund and attach are always shown, usable while more than
// one millime is available.
export function creditNoteRowActions(row: ActionFields, isAccessGranted: boolean): CreditNoteRowActions {
  const untouched = row.status === "available";
  const hasValue = toMillimes(row.available_amount) > 1;
  return {
    edit: isAccessGranted && untouched && toMillimes(row.used_amount) < 1 && toMillimes(row.refunded_amount) < 1,
    delete: isAccessGranted && untouched,
    refund: { enabled: hasValue, tooltip: hasValue ? "Rembourser" : NOTHING_AVAILABLE },
    attach: { enabled: hasValue, tooltip: hasValue ? "Attacher à une facture" : NOTHING_AVAILABLE },
  };
}

// An amount field as typed: empty or unreadable counts as 0 (an unreadable text is refused first,
// by `typedNumberRefusal` with `SIGNED_AMOUNT`); a negative is read, for the bound to refuse.
export const SIGNED_AMOUNT = { negative: true };
export function typedAmount(text: string): number {
  return readTypedAmount(text, SIGNED_AMOUNT) ?? 0;
}

const NOT_POSITIVE = "Le montant doit être supérieur à 0.";

// The refund dialog's check of the amount against the available value (one millime of tolerance).
export function refundAmountRefusal(amount: number, available: number): string | null {
  if (!(amount > 0)) return NOT_POSITIVE;
  if (exceeds(amount, available)) return `Le montant ne peut pas dépasser le disponible (${formatAmount(available)}).`;
  return null;
}

// The most that can be attached to an invoice: the smaller of the credit note's available value
// and the invoice's rest to pay.
export function attachMaximum(available: number, rest: number): number {
  return roundMoney(Math.min(available, rest));
}

export function attachAmountRefusal(amount: number, maximum: number): string | null {
  if (!(amount > 0)) return NOT_POSITIVE;
  if (exceeds(amount, maximum)) return `Le montant ne peut dépasser ${formatAmount(maximum)} (min entre disponible avoir et reste à payer).`;
  return null;
}
