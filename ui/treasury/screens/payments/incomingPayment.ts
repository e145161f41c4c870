// How money received from a client is described in every form that takes it: the method and its
// details, and the check a form runs before it saves.

export type IncomingPaymentMethodValue = "cash" | "check" | "transfer" | "traite";

export interface IncomingPaymentValue {
  method: IncomingPaymentMethodValue | "";
  reference: string;
  bank: string;
  dueDate: string;
  ccb: string;
  bankDestinationId: number | "";
}

export const incomingPaymentMethodOptions: readonly { value: IncomingPaymentMethodValue; label: string; icon: string }[] = [
  { value: "cash", label: "Espèces", icon: "banknote" },
  { value: "check", label: "Chèque", icon: "credit-card" },
  { value: "transfer", label: "Virement", icon: "building-2" },
  { value: "traite", label: "Traite", icon: "credit-card" },
];

// A form opens on cash with every detail empty.
export function emptyIncomingPayment(): IncomingPaymentValue {
  return { method: "cash", reference: "", bank: "", dueDate: "", ccb: "", bankDestinationId: "" };
}

const blank = (text: string) => text.trim() === "";

// The first missing detail's message, or null when the value is complete. CCB is never required.
export function validateIncomingPayment(value: IncomingPaymentValue): string | null {
  if (!value.method) return "Le mode de paiement est obligatoire.";
  if (value.method === "transfer" && (blank(value.reference) || blank(value.bank) || value.bankDestinationId === "")) {
    return "Pour un virement, référence, banque et compte destination sont obligatoires.";
  }
  if (value.method === "check" && (blank(value.reference) || !value.dueDate || blank(value.bank))) {
    return "Pour un chèque, référence, échéance et banque sont obligatoires.";
  }
  if (value.method === "traite" && (blank(value.reference) || !value.dueDate)) {
    return "Pour une traite, référence et échéance sont obligatoires.";
  }
  return null;
}
