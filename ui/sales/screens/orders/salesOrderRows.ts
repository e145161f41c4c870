// What a row of the orders page shows: its status badge, which actions it offers, the advance
// checks, and the question asked before a delivery that would take stock below 0.
import { formatAmount, toMillimes } from "../../../data/money";
import type { StockShortfall } from "../../services/deliveryNotes";
import type { StatusLabels } from "../common";
import { validateIncomingPayment, type IncomingPaymentValue } from "../../../treasury/screens/payments/incomingPayment";

export const SALES_ORDER_STATUS_LABELS: StatusLabels = {
  pending: { label: "En attente", variant: "secondary" },
  confirmed: { label: "Confirmé", variant: "default" },
  delivered: { label: "Confirmé / Livré", variant: "default" },
  cancelled: { label: "Annulé", variant: "destructive" },
};

export const SALES_ORDER_STATUS_FILTERS = [
  { value: "all", label: "Tous les statuts" },
  { value: "pending", label: "En attente" },
  { value: "confirmed", label: "Confirmé" },
  { value: "delivered", label: "Confirmé / Livré" },
  { value: "cancelled", label: "Annulé" },
];

export interface SalesOrderRowFacts {
  status: string;
  display_status: string;
  bl_exists: boolean;
  avance_total: number;
}

export interface SalesOrderRowActions {
  edit: boolean;
  confirm: boolean;
  advance: boolean;
  deliver: boolean;
  cancel: boolean;
  remove: boolean;
}

export function salesOrderRowActions(row: SalesOrderRowFacts, accessGranted: boolean): SalesOrderRowActions {
  const delivered = row.display_status === "delivered";
  const open = (row.status === "pending" || row.status === "confirmed") && !delivered;
  return {
    edit: accessGranted && row.status !== "cancelled",
    confirm: row.status === "pending" && !delivered,
    advance: open,
    deliver: open && !row.bl_exists,
    cancel: open && row.status === "pending",
    remove: accessGranted && !delivered && toMillimes(row.avance_total) === 0,
  };
}

// The advance dialog's checks in their order; the first failing one's text, or null.
export function advanceRefusal(amount: number, orderTotal: number, date: string, payment: IncomingPaymentValue): string | null {
  if (!(toMillimes(amount) > 0)) return "Le montant doit être supérieur à 0";
  // Each advance is held to the whole order total, to the millime; earlier advances are not subtracted.
  if (toMillimes(amount) > toMillimes(orderTotal)) {
    return `L'avance ne peut pas dépasser le total (${formatAmount(orderTotal)})`;
  }
  if (!date) return "La date du paiement est obligatoire.";
  return validateIncomingPayment(payment);
}

export function stockShortfallQuestion(shortfalls: Pick<StockShortfall, "product_name" | "current_stock" | "requested_quantity" | "resulting_stock">[]): string {
  return [
    "Attention : le stock sera négatif pour certains articles.",
    "",
    ...shortfalls.map(
      (line) => `- ${line.product_name} | actuel: ${line.current_stock} | demandé: ${line.requested_quantity} | après: ${line.resulting_stock}`,
    ),
    "",
    "Voulez-vous continuer et créer le bon de livraison ?",
  ].join("\n");
}
