import { describe, expect, it } from "vitest";
import {
  NOTHING_AVAILABLE,
  attachAmountRefusal,
  attachMaximum,
  creditNoteRowActions,
  refundAmountRefusal,
  typedAmount,
} from "./creditNoteActions";

describe("the actions of a row", () => {
  const usable = { enabled: true, tooltip: "Rembourser" };
  const unusable = { enabled: false, tooltip: NOTHING_AVAILABLE };
  it.each([
    // status, used, refunded, available, granted → edit, delete, refund
    ["available", 0, 0, 100, true, true, true, usable],
    ["available", 0, 0, 100, false, false, false, usable],
    // Nothing left: refund and attach stay shown, disabled.
    ["available", 0, 0, 0.001, true, true, true, unusable],
    ["available", 0, 0, 0.002, true, true, true, usable],
    // A stored status lagging behind its amounts: no edit, though delete is still offered.
    ["available", 0.001, 0, 99.999, true, false, true, usable],
    ["partially_refunded", 0, 40, 60, true, false, false, usable],
    ["partially_used", 30, 0, 70, true, false, false, usable],
    ["used", 100, 0, 0, true, false, false, unusable],
    ["refunded", 0, 100, 0, false, false, false, unusable],
  ] as const)("%s used %d refunded %d available %d granted %s", (status, used_amount, refunded_amount, available_amount, granted, edit, remove, refund) => {
    const actions = creditNoteRowActions({ status, used_amount, refunded_amount, available_amount }, granted);
    expect([actions.edit, actions.delete]).toEqual([edit, remove]);
    expect(actions.refund).toEqual(refund);
    expect(actions.attach).toEqual({ enabled: refund.enabled, tooltip: refund.enabled ? "Attacher à une facture" : NOTHING_AVAILABLE });
  });
});

describe("the refund and attach checks", () => {
  it.each([
    ["0", "Le montant doit être supérieur à 0."],
    ["", "Le montant doit être supérieur à 0."],
    ["abc", "Le montant doit être supérieur à 0."],
    ["-5", "Le montant doit être supérieur à 0."],
    ["12.345", null],
    ["12.346", null],
    ["12.347", "Le montant ne peut pas dépasser le disponible (12.345 TND)."],
    ["12,345", null],
    ["12,347", "Le montant ne peut pas dépasser le disponible (12.345 TND)."],
  ])("refunding %j of 12.345 available: %s", (text, refusal) => {
    expect(refundAmountRefusal(typedAmount(text), 12.345)).toBe(refusal);
  });

  it("attaches at most the smaller of the available value and the rest to pay, within one millime", () => {
    expect(attachMaximum(50, 20.0004)).toBe(20);
    expect(attachMaximum(12.345, 80)).toBe(12.345);
    expect(attachAmountRefusal(20.001, 20)).toBeNull();
    expect(attachAmountRefusal(20.002, 20)).toBe("Le montant ne peut dépasser 20.000 TND (min entre disponible avoir et reste à payer).");
    expect(attachAmountRefusal(0, 20)).toBe("Le montant doit être supérieur à 0.");
  });
});
