import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";
import type { ExportCase, ExportsHooks } from "./pages/exports";
import { toLocalIsoDate } from "../../ui/data/dates";
import type { ReportResult } from "../../ui/reports/services/catalogue";
import { expenseListRow as expense } from "../../ui/treasury/testing/expenseRow";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/exports.tsx");
});
afterAll(() => journey?.stop());

// Everything openpyxl reads of the first sheet: names, frozen cell, filter, page setup, widths,
// heights and every cell with its value, type, format, bold, fill and alignment.
const reading = (path: string): unknown =>
  JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", path], { encoding: "utf8", maxBuffer: 1 << 30 }));

const invoiceList = (count: number): ReportResult => ({
  columns: [
    { key: "client_name", header: "Client", type: "text" },
    { key: "document_number", header: "N° Facture", type: "text" },
    { key: "date", header: "Date", type: "date" },
    { key: "subtotal", header: "Total HT", type: "currency" },
    { key: "tva_amount", header: "Total TVA", type: "currency" },
    { key: "total_amount", header: "Total TTC", type: "currency" },
  ],
  rows: Array.from({ length: count }, (_, index) => ({
    client_name: index % 97 === 0 ? null : `Client ${index % 500} — Sté ${"Jasmin ".repeat(index % 9)}`,
    document_number: `FC-${String(index + 1).padStart(6, "0")}`,
    date: index % 1000 === 7 ? "pas une date" : `202${index % 5}-${String(1 + (index % 12)).padStart(2, "0")}-${String(1 + (index % 28)).padStart(2, "0")}`,
    subtotal: Math.round(index * 1.237) / 1000 + 100,
    tva_amount: index % 50 === 0 ? "" : Math.round(index * 0.19) / 1000,
    total_amount: index % 333 === 0 ? null : Math.round(index * 1.427) / 1000 + 119,
  })),
});

const today = toLocalIsoDate();
const cases: [string, ExportCase, string][] = [
  ["the invoice list of 10,000 rows", { workbook: "report", kind: "liste_factures", result: invoiceList(10_000) }, `Liste_Factures_${today}.xlsx`],
  [
    "a client sheet, its info lines and its ledger footer",
    {
      workbook: "report",
      kind: "fiche_client",
      result: {
        columns: [
          { key: "date", header: "Date", type: "date" },
          { key: "label", header: "Libellé", type: "text" },
          { key: "debit", header: "Débit", type: "currency" },
          { key: "credit", header: "Crédit", type: "currency" },
        ],
        rows: [
          { date: "2024-03-05", label: "=1+1", debit: 100.0004, credit: null },
          { date: "pas une date", label: "L".repeat(80), debit: null, credit: 40.5 },
        ],
        infoLines: ["Client : A/B: Co", "Période : Toutes périodes"],
        fileNameSuffix: "A/B: Co",
      },
    },
    `Fiche_Client_A_B_Co_${today}.xlsx`,
  ],
  [
    "the payroll sheet, numbers and minimum widths",
    {
      workbook: "report",
      kind: "fiche_paie",
      result: {
        columns: [
          { key: "employee_name", header: "Employé", type: "text" },
          { key: "days", header: "Jours", type: "number" },
          { key: "amount", header: "Montant", type: "currency" },
          { key: "payment_method", header: "Mode", type: "text" },
        ],
        rows: [
          { employee_name: "Sami Aloui", days: 22, amount: 1250.5, payment_method: "Espèces" },
          { employee_name: "", days: "x", amount: "n/a", payment_method: null },
        ],
      },
    },
    `Fiche_De_Paie_${today}.xlsx`,
  ],
  [
    "an advance list without rows",
    { workbook: "report", kind: "liste_avances", result: { columns: [{ key: "amount", header: "Montant", type: "currency" }], rows: [] } },
    `Liste_Avances_${today}.xlsx`,
  ],
  [
    "the all-accounts statement with its account column",
    {
      workbook: "statement",
      withAccountColumn: true,
      fileName: "relevé des ccb 2025-03-01_2025-03-31.xlsx",
      result: {
        dateFrom: "2025-03-01",
        dateTo: "2025-03-31",
        periodeLibelle: "du 01/03/2025 au 31/03/2025",
        openingBalance: 1000.0004,
        totalDebit: 250.25,
        totalCredit: 0.0005,
        lines: Array.from({ length: 3_000 }, (_, index) => ({
          id: `m-${index}`,
          date: `2025-03-${String(1 + (index % 31)).padStart(2, "0")}`,
          compteBancaire: index % 4 === 0 ? undefined : `Compte ${index % 3}`,
          partie: `Partie ${index}`,
          libelle: `Règlement facture N° FC-${index}`,
          debit: index % 2 ? 0 : index / 8,
          credit: index % 2 ? index / 16 : 0,
        })),
      },
    },
    "relevé des ccb 2025-03-01_2025-03-31.xlsx",
  ],
  [
    "an empty cash statement",
    {
      workbook: "statement",
      withAccountColumn: false,
      fileName: "relevé de caisse 2025-01-01_2025-01-31.xlsx",
      result: { dateFrom: "2025-01-01", dateTo: "2025-01-31", periodeLibelle: "", openingBalance: 12.5, totalDebit: 0, totalCredit: 0, lines: [] },
    },
    "relevé de caisse 2025-01-01_2025-01-31.xlsx",
  ],
  [
    "expenses with their filter names",
    {
      workbook: "expenses",
      dateFrom: "2025-03-01",
      dateTo: "2025-03-31",
      filterNames: ["Paiement salaire", "Loyer/Bureau", "?*"],
      rows: [
        expense({ montant_ttc: 10.5, reference: "R-1" }),
        expense({ id: 2, compte: "banque", type_reglement: "virement", bank_account_name: " Compte courant ", reference: " V-9 ", montant_ttc: 2.25 }),
        expense({ id: 3, date: "", type_depense: "salaire", partie_prenante: "Sami", montant_ttc: 1250 }),
      ],
    },
    "dépenses Paiement salaire, Loyer Bureau 2025-03-01_2025-03-31.xlsx",
  ],
];

describe("workbooks built in the worker", () => {
  let page: Page;
  let errors: string[];
  beforeAll(async () => {
    ({ page, errors } = await openJourneyPage(journey, "/__test/exports.html"));
  });
  // The worker tells of the build that failed on purpose, and of nothing else.
  afterAll(() => expect(errors.filter((text) => !text.startsWith("Workbook build failed:"))).toEqual([]));

  it.each(cases.map(([name, given, fileName], index) => ({ name, given, fileName, index })))(
    "$name: the same workbook as one built on the page's thread, under the same name",
    async ({ given, fileName, index }) => {
      const saved = join(journey.folder, `worker-${index}.xlsx`);
      const inThread = join(journey.folder, `page-${index}.xlsx`);
      journey.answer({ dialog: "save", answer: saved });
      const answer = await page.evaluate((exported) => (window as unknown as ExportsHooks).exportBoth(exported), given);
      expect(answer.saved).toBe(true);
      expect(journey.lastDialog()).toMatchObject({ dialog: "save", defaultPath: fileName });
      writeFileSync(inThread, Buffer.from(answer.inThread, "base64"));
      expect(reading(saved)).toEqual(reading(inThread));
    },
  );

  it("passes on the failure of a build in the worker, and asks for no file", async () => {
    const dialogs = journey.dialogs().length;
    const broken = { workbook: "report", kind: "liste_factures", result: { columns: null, rows: [{ a: 1 }] } } as unknown as ExportCase;
    const failure = await page.evaluate(
      (exported) => (window as unknown as ExportsHooks).exportBoth(exported).then(() => "", (error: Error) => error.message),
      broken,
    );
    expect(failure).toMatch(/null/);
    expect(journey.dialogs()).toHaveLength(dialogs);
  });
});
