import { describe, expect, it } from "vitest";
import { emptyIncomingPayment } from "../../../treasury/screens/payments/incomingPayment";
import { advanceRefusal, salesOrderRowActions, stockShortfallQuestion } from "./salesOrderRows";
import { quotationRowActions } from "../quotations/quotationRows";
import { salesOrderDisplayStatus } from "../../services/salesOrders";

const ALL = ["edit", "confirm", "advance", "deliver", "cancel", "remove"] as const;

describe("order row actions", () => {
  // stored status, delivery note, invoice, advance total, access → the buttons shown besides "Voir / Imprimer".
  it.each([
    ["pending", false, false, 0, true, ["edit", "confirm", "advance", "deliver", "cancel", "remove"]],
    ["pending", false, false, 0, false, ["confirm", "advance", "deliver", "cancel"]],
    ["pending", true, false, 0, true, ["edit"]],
    ["pending", false, true, 0, true, ["edit"]],
    ["confirmed", false, false, 0, true, ["edit", "advance", "deliver", "remove"]],
    ["pending", false, false, 0.001, true, ["edit", "confirm", "advance", "deliver", "cancel"]],
    ["delivered", false, false, 0, true, ["edit"]],
    ["cancelled", true, false, 0, true, ["remove"]],
    ["cancelled", false, false, 5, true, []],
    ["cancelled", false, false, 0, false, []],
  ] as const)("%s, note %s, invoice %s, advance %s, access %s", (status, bl, facture, advance, access, shown) => {
    const displayStatus = salesOrderDisplayStatus(status, bl, facture);
    const actions = salesOrderRowActions({ status, display_status: displayStatus, bl_exists: bl, avance_total: advance }, access);
    expect(ALL.filter((name) => actions[name])).toEqual(shown);
  });

  it("shows a cancelled order with a note as cancelled, any other with a note or invoice as delivered", () => {
    expect(salesOrderDisplayStatus("cancelled", true, true)).toBe("cancelled");
    expect(salesOrderDisplayStatus("pending", false, true)).toBe("delivered");
    expect(salesOrderDisplayStatus("confirmed", false, false)).toBe("confirmed");
  });
});

describe("quotation row actions", () => {
  // status, an order refers to it, access → convert, reject, edit, delete.
  it.each([
    ["draft", false, true, [true, true, true, true]],
    ["draft", true, true, [false, true, true, true]],
    ["sent", false, true, [true, false, true, true]],
    ["accepted", false, true, [false, false, true, true]],
    ["rejected", false, true, [false, false, false, true]],
    ["draft", false, false, [true, true, false, false]],
    ["rejected", true, false, [false, false, false, false]],
  ] as const)("%s, ordered %s, access %s", (status, ordered, access, expected) => {
    const actions = quotationRowActions(status, ordered, access);
    expect([actions.convert, actions.reject, actions.edit, actions.remove]).toEqual(expected);
  });
});

describe("the advance checks", () => {
  const cash = emptyIncomingPayment();
  it.each([
    [0, "2024-05-01", cash, "Le montant doit être supérieur à 0"],
    [-3, "2024-05-01", cash, "Le montant doit être supérieur à 0"],
    [100.001, "2024-05-01", cash, "L'avance ne peut pas dépasser le total (100.000 TND)"],
    [100, "", cash, "La date du paiement est obligatoire."],
    [50, "2024-05-01", { ...cash, method: "check", reference: "CH1", bank: "BIAT" }, "Pour un chèque, référence, échéance et banque sont obligatoires."],
    [100, "2024-05-01", cash, null],
  ] as const)("amount %s on a total of 100, date %s", (amount, date, payment, expected) => {
    expect(advanceRefusal(amount, 100, date, payment)).toBe(expected);
  });
});

it("asks about negative stock with one line per article", () => {
  expect(stockShortfallQuestion([{ product_name: "Vis", current_stock: 2, requested_quantity: 5, resulting_stock: -3 }])).toBe(
    "Attention : le stock sera négatif pour certains articles.\n\n- Vis | actuel: 2 | demandé: 5 | après: -3\n\nVoulez-vous continuer et créer le bon de livraison ?",
  );
});
