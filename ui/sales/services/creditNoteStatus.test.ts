import { describe, expect, it } from "vitest";
import { computeCreditNoteStatus, creditNoteInvoiceSuffix } from "./creditNoteStatus";

describe("credit note suffix and status", () => {
  it.each([
    ["FC-00042", "00042"],
    [" fc-00042 ", "00042"],
    ["FC-100000", "100000"],
    ["INV 0042", "42"],
  ])("takes the suffix of %s", (invoiceNumber, suffix) => {
    expect(creditNoteInvoiceSuffix(invoiceNumber)).toBe(suffix);
  });

  it.each([
    [100, 60, 40, "used"],
    [100, 40, 60, "refunded"],
    [100, 50, 50, "refunded"],
    [100, 30, 20, "partially_used"],
    [100, 0, 20, "partially_refunded"],
    [100, 0, 99.999, "refunded"],
    [100, 99.998, 0, "partially_used"],
    [100, 0, 0, "available"],
    [0, 10, 0, "available"],
    [100, -5, 0, "available"],
  ])("total %d, used %d, refunded %d is %s", (total, used, refunded, status) => {
    expect(computeCreditNoteStatus(total, used, refunded)).toBe(status);
  });
});
