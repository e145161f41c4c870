// The pure rules of the reports. No database is opened in this file, so a builder that answers
// here sent no query.
import { describe, expect, it } from "vitest";
import { formatEmployeeName } from "../../staff/services/employeeName";
import { getReport } from "./getReport";
import { daysInYearMonth, payrollModeLabel } from "./inventoryPayrollReports";
import { advanceAccountLabel, advanceMethodLabel, type AdvanceAccountFields } from "./invoiceReports";
import { describeReportPeriod, ledgerMethodLabel, ledgerPaymentLabel } from "./ledgerReports";
import { addDateRangeConditions, addInListCondition, buildWhereClause, reportCellText } from "./queryHelpers";

describe("dispatch without a query", () => {
  it("answers an unknown kind with an empty result, and refuses the client sheet without a client", async () => {
    await expect(getReport("inconnu", { clientId: 1 })).resolves.toEqual({ columns: [], rows: [] });
    await expect(getReport("fiche_client", { clientId: null })).rejects.toThrow("Veuillez sélectionner un client.");
    await expect(getReport("factures_payees")).rejects.toThrow("Database not initialized. Call initDatabase() first.");
  });
});

describe("query assembly", () => {
  it("adds trimmed period bounds through date(), IN lists, and the WHERE clause", () => {
    const conditions = ["x = 1"];
    const params: unknown[] = [];
    addDateRangeConditions(conditions, params, "i.date", { dateFrom: "  ", dateTo: " 2024-03-05 " });
    addInListCondition(conditions, params, "e.id", [3, 4]);
    addInListCondition(conditions, params, "e.id", []);
    expect(buildWhereClause(conditions)).toBe("WHERE x = 1 AND date(i.date) <= date(?) AND e.id IN (?, ?)");
    expect(params).toEqual(["2024-03-05", 3, 4]);
    expect(buildWhereClause([])).toBe("");
  });
});

describe("labels", () => {
  it.each([
    [null, "currency", "—"],
    ["", "currency", "—"],
    ["", "text", ""],
    [0, "currency", "0.000 TND"],
    [1234.5, "currency", "1234.500 TND"],
    ["2024-03-05", "date", "05/03/2024"],
    ["n/a", "date", "—"],
    [7, "number", "7"],
    ["Réf", "text", "Réf"],
  ] as const)("cell %j as %s shows %j", (value, type, text) => {
    expect(reportCellText(value, type)).toBe(text);
  });

  it("looks the advance method up exactly and the other two lower-cased", () => {
    expect(["cash", "prelevement", "Cash", " cash", "inconnu"].map(advanceMethodLabel)).toEqual([
      "Espèces",
      "Prélèvement",
      "Cash",
      " cash",
      "inconnu",
    ]);
    expect([" Cheque ", "AVOIR", "", "  carte "].map(ledgerMethodLabel)).toEqual(["Chèque", "Avoir", "—", "carte"]);
    expect([" Virement", "CHÈQUE", "", "carte"].map(payrollModeLabel)).toEqual(["Virement", "Chèque", "—", "carte"]);
    expect(ledgerPaymentLabel("check", " CH-1 ", "pour facture N° : FC-1")).toBe("Paiement (Chèque) CH-1 pour facture N° : FC-1");
    expect(ledgerPaymentLabel("cash", "REC-1", "")).toBe("Paiement (Espèces)");
    expect(ledgerPaymentLabel("avance", "X", "pour facture N° : FC-2")).toBe("Paiement (Avance) pour facture N° : FC-2");
  });

  const fields = (over: Partial<AdvanceAccountFields>): AdvanceAccountFields => ({
    payment_method: null,
    destination: null,
    transfer_account_name: null,
    instrument_status: null,
    instrument_account_name: null,
    ...over,
  });
  it.each([
    ["cash", fields({ payment_method: " Cash ", transfer_account_name: "Compte" }), "Caisse"],
    ["caisse destination", fields({ payment_method: "autre", destination: "caisse" }), "Caisse"],
    ["transfer to an account", fields({ payment_method: "transfer", transfer_account_name: " Compte A " }), "Compte A"],
    ["transfer, instrument account", fields({ payment_method: "virement", instrument_account_name: "Compte B" }), "Compte B"],
    ["transfer without account", fields({ payment_method: "transfer" }), "Banque"],
    ["cheque without instrument", fields({ payment_method: "check" }), "Portefeuille"],
    ["cheque in portfolio", fields({ payment_method: "cheque", instrument_status: " EN_PORTEFEUILLE " }), "Portefeuille"],
    ["cheque at the bank", fields({ payment_method: "check", instrument_status: "en_banque", instrument_account_name: "BIAT 1" }), "BIAT 1"],
    ["cheque cashed, no account", fields({ payment_method: "traite", instrument_status: "encaisse" }), "Caisse"],
    ["cheque unpaid, no account", fields({ payment_method: "check", instrument_status: "impaye" }), "Banque"],
    ["other with account", fields({ payment_method: "carte", transfer_account_name: "Compte C" }), "Compte C"],
    ["other without", fields({ payment_method: "carte" }), "—"],
  ])("advance account: %s", (_, row, expected) => {
    expect(advanceAccountLabel(row)).toBe(expected);
  });

  it("describes the period and counts the days of a month", () => {
    expect(describeReportPeriod({ dateFrom: "2024-01-01", dateTo: " 2024-01-31 " })).toBe("Du 01/01/2024 au 31/01/2024");
    expect(describeReportPeriod({ dateFrom: "2024-01-01" })).toBe("À partir du 01/01/2024");
    expect(describeReportPeriod({ dateTo: "janvier" })).toBe("Jusqu'au janvier");
    expect(describeReportPeriod({ dateFrom: " " })).toBe("Toutes périodes");
    expect(["2024-02", "2023-02", "2024-04", "2024-13", "x-01", "2024"].map(daysInYearMonth)).toEqual([29, 28, 30, 30, 30, 30]);
  });

  it("names an employee with the blanks collapsed", () => {
    expect(formatEmployeeName("  Sami ", " Ben   Salah ")).toBe("Sami Ben Salah");
    expect(formatEmployeeName("Ali", "")).toBe("Ali");
  });
});
