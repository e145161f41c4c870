// Texts of the payment receipt.

const paymentMethodLabels: Record<string, string> = {
  cash: "Espèces",
  check: "Chèque",
  transfer: "Virement",
};

// The printed payment method; any other stored value (traite, avance, avoir, ...) as it stands.
export function receiptPaymentMethodLabel(method: string): string {
  return Object.prototype.hasOwnProperty.call(paymentMethodLabels, method) ? paymentMethodLabels[method] : method;
}

// The receipt's type line: an advance, or the payment of an invoice (an unpaid instrument's
// settlement included).
export function receiptTypeLabel(type: string): string {
  return type === "avance" ? "Avance" : "Règlement Facture";
}
