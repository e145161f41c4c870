// Labels of the invoice screens and the payment figures of the invoice details.
import { amountLeft, roundMoney, toMillimes } from "../../../data/money";
import type { StatusLabels } from "../common/statusBadge";

export const invoiceStatusBadges: StatusLabels = {
  unpaid: { label: "Impayée", variant: "destructive" },
  partially_paid: { label: "Partiellement payée", variant: "secondary" },
  paid: { label: "Payée", variant: "default" },
  cancelled: { label: "Annulée", variant: "outline" },
};

// The pill colours of the details dialog, by status; any other status is slate.
export const invoiceStatusPillClasses: Record<string, string> = {
  unpaid: "bg-red-100 text-red-700",
  partially_paid: "bg-amber-100 text-amber-700",
  paid: "bg-green-100 text-green-700",
  cancelled: "bg-slate-100 text-slate-700",
};

const labelIn = (labels: Record<string, string>, value: unknown): string => {
  const text = String(value ?? "");
  return Object.prototype.hasOwnProperty.call(labels, text) ? labels[text] : text;
};

export const deliveryNoteStatusLabels: Record<string, string> = {
  pending: "En attente",
  finalized: "Finalisé",
  cancelled: "Annulé",
};

export const deliveryNoteStatusLabel = (status: unknown) => labelIn(deliveryNoteStatusLabels, status);

export interface PaymentRowFields {
  amount?: unknown;
  type?: unknown;
  payment_method?: unknown;
  counts_for_invoice?: unknown;
}

// A payment counts toward its invoice unless it is marked 0 (an instrument that went unpaid).
export function paymentCountsForInvoice(payment: PaymentRowFields): boolean {
  const flag = payment.counts_for_invoice;
  return flag === null || flag === undefined || Number(flag) === 1;
}

export interface InvoicePaymentFigures {
  advanceApplied: number;
  payments: number;
  restToPay: number;
  fullyPaid: boolean;
}

// The "Paiements" box: advance applications and other payments (credit notes applied included) of
// the listed payments that count, and the rest from the paid-index amount as the list shows it
// (the shown total less the shown paid amount, not below 0).
export function invoicePaymentFigures(payments: PaymentRowFields[], totalAmount: unknown, paid: unknown): InvoicePaymentFigures {
  let advance = 0;
  let others = 0;
  for (const payment of payments) {
    if (payment.type !== "reglement_facture" && payment.type !== "reglement_impaye") continue;
    if (!paymentCountsForInvoice(payment)) continue;
    const amount = Number(payment.amount) || 0;
    if (payment.payment_method === "avance") advance += amount;
    else others += amount;
  }
  const restToPay = Math.max(0, amountLeft(totalAmount, paid));
  return { advanceApplied: roundMoney(advance), payments: roundMoney(others), restToPay, fullyPaid: toMillimes(restToPay) <= 0 };
}
