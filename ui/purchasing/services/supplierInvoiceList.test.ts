import { describe, expect, it } from "vitest";
import { readPaymentAmount, restAmountText } from "./supplierInvoiceList";

describe("readPaymentAmount", () => {
  it.each([
    ["12,5", 12.5],
    [" 12.500 ", 12.5],
    ["0,001", 0.001],
    ["1 000,5", 1000.5],
    ["12abc", null],
    ["1,2,3", null],
    ["0", null],
    ["-5", null],
    ["", null],
    ["abc", null],
  ])("%j → %s", (text, amount) => {
    expect(readPaymentAmount(text)).toBe(amount);
  });
});

describe("restAmountText", () => {
  it.each([
    [100, 87.5, "12.5"],
    [100, 100, ""],
    [50, 80, ""],
    [0.3, 0.1, "0.2"],
  ])("total %s paid %s → %j", (total, paid, text) => {
    expect(restAmountText({ total_amount: total, paid_amount: paid })).toBe(text);
  });
});
