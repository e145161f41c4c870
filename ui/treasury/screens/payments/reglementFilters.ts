// The payments page's labels: the payment methods and the type badge.
import type { ReglementListRow } from "../../payments/reglementList";

const METHOD_LABELS: Record<string, string> = {
  cash: "Espèces",
  check: "Chèque",
  transfer: "Virement",
  traite: "Traite",
  avoir: "Avoir",
  avance: "Avance",
};

// The method's label; any other stored value as it stands.
export function paymentMethodLabel(method: unknown): string {
  const text = String(method ?? "");
  return Object.prototype.hasOwnProperty.call(METHOD_LABELS, text) ? METHOD_LABELS[text] : text;
}

export type ReglementBadgeTone = "amber" | "violet" | "blue";

export interface ReglementBadge {
  tone: ReglementBadgeTone;
  icon: "receipt" | "credit-card";
  text: string;
}

const inParentheses = (number: string | null | undefined) => (number ? ` (${number})` : "");

export function reglementBadge(row: Pick<ReglementListRow, "type" | "payment_method" | "invoice_number" | "order_number">): ReglementBadge {
  if (row.type === "avance") {
    return { tone: "amber", icon: "receipt", text: row.order_number ? `Avance BC (${row.order_number})` : "Avance" };
  }
  if (row.type === "reglement_impaye") {
    return { tone: "violet", icon: "credit-card", text: `Apurement impayé${inParentheses(row.invoice_number)}` };
  }
  if (row.payment_method === "avance") {
    return { tone: "amber", icon: "receipt", text: `Apurement Avance${inParentheses(row.invoice_number)}` };
  }
  return { tone: "blue", icon: "credit-card", text: `Règlement${inParentheses(row.invoice_number)}` };
}
