import { describe, expect, it } from "vitest";
import { validateOutgoingPayment } from "./outgoingPayment";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "./incomingPayment";
import { filterReglements, reglementBadge, reglementFooter } from "./reglementFilters";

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

describe("payments list filters", () => {
  const row = (id: number, client_name: string, type: string, date: string, amount = 10, received = true) => ({
    id,
    client_name,
    type,
    date,
    amount,
    received,
  });
  const rows = [
    row(12, "Alpha", "reglement_facture", "2024-03-01"),
    row(112, "Beta", "avance", "2024-03-05 09:00:00"),
    row(120, "Gamma", "reglement_impaye", "2024-03-10"),
    row(7, "Société 12", "reglement_facture", "2024-03-31"),
    row(8, "Delta", "reglement_facture", "2024-04-01"),
  ];
  const ids = (filters: Partial<Parameters<typeof filterReglements>[1]>) =>
    filterReglements(rows, { search: "", type: "all", from: "", to: "", ...filters }).map((r) => r.id);

  it("searches the client name or the id's digits", () => {
    expect(ids({ search: "12" })).toEqual([12, 112, 120, 7]);
    expect(ids({ search: "SOCIÉTÉ" })).toEqual([7]);
  });

  it("keeps settlements and applications under Règlements, only advances under Avances", () => {
    expect(ids({ type: "reglement_facture" })).toEqual([12, 120, 7, 8]);
    expect(ids({ type: "avance" })).toEqual([112]);
  });

  it("takes both date ends and counts what is kept; the total sums only the money received", () => {
    expect(ids({ from: "2024-03-05", to: "2024-03-31" })).toEqual([112, 120, 7]);
    expect(reglementFooter(filterReglements(rows, { search: "", type: "all", from: "2024-03-05", to: "2024-03-31" }))).toEqual({
      count: 3,
      advances: 1,
      total: 30,
    });
    // A cheque that went unpaid, settled or not, and an advance applied to an invoice are listed
    // but brought no money of their own.
    const kept = [...rows, row(121, "Eta", "reglement_facture", "2024-03-12", 36.7, false), row(122, "Eta", "reglement_facture", "2024-03-12", 5, false)];
    expect(reglementFooter(filterReglements(kept, { search: "", type: "all", from: "2024-03-05", to: "2024-03-31" }))).toEqual({
      count: 5,
      advances: 1,
      total: 30,
    });
  });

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
