// How the company pays money out, as every paying form asks for it, and the check a form runs
// before it saves. The values are those stored in the expense that records the payment.

export type OutgoingPaymentMethod = "cash" | "transfer" | "check" | "traite";

export const outgoingPaymentMethodOptions: readonly { value: OutgoingPaymentMethod; label: string }[] = [
  { value: "cash", label: "Espèces" },
  { value: "transfer", label: "Virement" },
  { value: "check", label: "Chèque" },
  { value: "traite", label: "Traite" },
];

// No message when the payment may be saved; the CCB is optional for a cheque only.
export function validateOutgoingPayment(
  method: string,
  bankAccountId: number | "",
  reference: string,
  echeance: string,
  ccb: string,
): string | null {
  if (method === "cash") return null;
  const missing = bankAccountId === "" || reference.trim() === "" || !echeance;
  if (method === "check") {
    return missing ? "Pour ce mode de paiement, le compte bancaire, la référence et l'échéance sont obligatoires." : null;
  }
  if (missing || ccb.trim() === "") {
    return "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires.";
  }
  return null;
}
