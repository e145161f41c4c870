import { describe, expect, it } from "vitest";
import { validateOutgoingPayment } from "./outgoingPayment";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "./incomingPayment";
import { reglementBadge } from "./reglementFilters";

const TRANSFER = "Pour un virement, référence, banque et compte destination sont obligatoires.";
const CHECK = "Pour un chèque, référence, échéance et banque sont obligatoires.";
const BILL = "Pour une traite, référence et échéance sont obligatoires.";

describe("validateIncomingPayment", () => {
  const complete: IncomingPaymentValue = { method: "cash", reference: "R-1", bank: "BIAT", dueDate: "2024-05-01", ccb: "", bankDestinationId: 3 };
  it.each([
    ["no method", { method: "" }, "Le mode de paiement est obligatoire."],
    ["cash with nothing", { ...emptyIncomingPayment() }, null],
    ["a complete transfer", { method: "transfer" }, null],
    ["a transfer without account", { method: "transfer", bankDestinationId: "" }, TRANSFER],
    ["a transfer with a blank bank", { method: "transfer", bank: "   " }, TRANSFER],
    ["a transfer with a blank reference", { method: "transfer", reference: "  " }, TRANSFER],
    ["a complete cheque, no CCB", { method: "check" }, null],
    ["a cheque without due date", { method: "check", dueDate: "" }, CHECK],
    ["a cheque with a blank bank", { method: "check", bank: " " }, CHECK],
    ["a bill with a blank bank", { method: "traite", bank: " " }, null],
    ["a bill with a blank reference", { method: "traite", reference: " " }, BILL],
    ["a bill without due date", { method: "traite", dueDate: "" }, BILL],
  ] as const)("%s", (_name, change, message) => {
    expect(validateIncomingPayment({ ...complete, ...change } as IncomingPaymentValue)).toBe(message);
  });
});

describe("validateOutgoingPayment", () => {
  const THREE = "Pour ce mode de paiement, le compte bancaire, la référence et l'échéance sont obligatoires.";
  const FOUR = "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires.";
  it.each([
    ["cash", "cash", "", "", "", "", null],
    ["a cheque without account", "check", "", "R", "2024-05-01", "", THREE],
    ["a cheque with a blank reference", "check", 1, "  ", "2024-05-01", "", THREE],
    ["a cheque without due date", "check", 1, "R", "", "", THREE],
    ["a cheque without CCB", "check", 1, "R", "2024-05-01", "", null],
    ["a transfer without CCB", "transfer", 1, "R", "2024-05-01", " ", FOUR],
    ["a bill without CCB", "traite", 1, "R", "2024-05-01", "", FOUR],
    ["a complete transfer", "transfer", 1, "R", "2024-05-01", "0123", null],
  ] as const)("%s", (_name, method, account, reference, echeance, ccb, message) => {
    expect(validateOutgoingPayment(method, account, reference, echeance, ccb)).toBe(message);
  });
});

describe("payment type badges", () => {
  it.each([
    [{ type: "avance", payment_method: "cash", invoice_number: null, order_number: "BC-00004" }, "Avance BC (BC-00004)"],
    [{ type: "avance", payment_method: "cash", invoice_number: null, order_number: null }, "Avance"],
    [{ type: "reglement_impaye", payment_method: "cash", invoice_number: "FC-00001", order_number: null }, "Apurement impayé (FC-00001)"],
    [{ type: "reglement_facture", payment_method: "avance", invoice_number: "FC-00002", order_number: null }, "Apurement Avance (FC-00002)"],
    [{ type: "reglement_facture", payment_method: "check", invoice_number: null, order_number: null }, "Règlement"],
  ])("badge %j", (row, text) => {
    expect(reglementBadge(row).text).toBe(text);
  });
});
