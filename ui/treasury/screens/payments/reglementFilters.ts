// The payments page's in-memory filters, footer figures and labels.
import { dayWithin } from "../../../data/dates";
import { roundMoney } from "../../../data/money";
import type { ReglementListRow } from "../../payments/reglementList";

export type ReglementTypeFilter = "all" | "avance" | "reglement_facture";

export interface ReglementFilters {
  search: string;
  type: ReglementTypeFilter;
  from: string;
  to: string;
}

type FilterableRow = Pick<ReglementListRow, "id" | "client_name" | "type" | "date">;

// Search on the client name or the id's digits, the type, and the day part of the date between
// both ends included.
export function filterReglements<T extends FilterableRow>(rows: T[], filters: ReglementFilters): T[] {
  const needle = filters.search.toLowerCase();
  return rows.filter((row) => {
    if (needle && !(row.client_name ?? "").toLowerCase().includes(needle) && !String(row.id).includes(needle)) return false;
    if (filters.type === "avance" && row.type !== "avance") return false;
    if (filters.type === "reglement_facture" && row.type !== "reglement_facture" && row.type !== "reglement_impaye") return false;
    return dayWithin(row.date, filters.from, filters.to);
  });
}

export interface ReglementFooter {
  count: number;
  advances: number;
  total: number;
}

// The rows kept, their advances, and the money received among them: a credit note or an advance
// applied to an invoice, and a cheque or bill that went unpaid (its settlement brings the money),
// count in the rows but not in the total, as on the dashboard.
export function reglementFooter(rows: Pick<ReglementListRow, "type" | "amount" | "received">[]): ReglementFooter {
  return {
    count: rows.length,
    advances: rows.filter((row) => row.type === "avance").length,
    total: roundMoney(rows.reduce((sum, row) => sum + (row.received ? Number(row.amount || 0) : 0), 0)),
  };
}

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
