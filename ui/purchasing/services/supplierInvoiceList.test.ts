import { describe, expect, it } from "vitest";
import { filterSupplierInvoiceRows, readPaymentAmount, restAmountText, type SupplierInvoiceListRow } from "./supplierInvoiceList";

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

describe("filterSupplierInvoiceRows", () => {
  const row = (id: number, date: string, status: SupplierInvoiceListRow["display_status"], name = "Alpha") =>
    ({ id, document_number: `FAC-${id}`, fournisseur_name: name, date, display_status: status }) as SupplierInvoiceListRow;
  const rows = [row(1, "2024-05-01", "paid"), row(2, "2024-05-15T09:00:00", "unpaid", "Béta"), row(3, "2024-05-31", "unpaid")];
  const ids = (filters: Partial<Parameters<typeof filterSupplierInvoiceRows>[1]>) =>
    filterSupplierInvoiceRows(rows, { search: "", status: "", dateFrom: "", dateTo: "", ...filters }).map((r) => r.id);

  it("keeps both bound days and combines the filters", () => {
    expect(ids({ dateFrom: "2024-05-01", dateTo: "2024-05-31" })).toEqual([1, 2, 3]);
    expect(ids({ dateFrom: "2024-05-15", dateTo: "2024-05-15" })).toEqual([2]);
    expect(ids({ status: "unpaid", search: "fac-3" })).toEqual([3]);
    expect(ids({ search: "BÉTA" })).toEqual([2]);
  });
});
