// What a row of the quotations page shows: its status badge and which actions it offers.
import type { StatusLabels } from "../common";

export const QUOTATION_STATUS_LABELS: StatusLabels = {
  draft: { label: "Brouillon", variant: "secondary" },
  sent: { label: "Envoyé", variant: "default" },
  accepted: { label: "Accepté", variant: "default" },
  rejected: { label: "Rejeté", variant: "destructive" },
};

// The choices of the status filter; 'sent' has none.
export const QUOTATION_STATUS_FILTERS = [
  { value: "all", label: "Tous les statuts" },
  { value: "draft", label: "Brouillon" },
  { value: "accepted", label: "Accepté" },
  { value: "rejected", label: "Rejeté" },
];

export interface QuotationRowActions {
  convert: boolean;
  reject: boolean;
  edit: boolean;
  remove: boolean;
}

// `ordered`: a sales order refers to the quotation (as of the last load).
export function quotationRowActions(status: string, ordered: boolean, accessGranted: boolean): QuotationRowActions {
  return {
    convert: status !== "rejected" && status !== "accepted" && !ordered,
    reject: status === "draft",
    edit: accessGranted && status !== "rejected",
    remove: accessGranted,
  };
}
