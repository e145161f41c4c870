import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { ReportKind, ReportResult } from "./catalogue";
import { buildReportFileName, buildReportWorkbook, reportSheetName } from "./reportWorkbook";

interface ReadCell {
  value: string | number | null;
  type: string;
  format: string;
  bold: boolean;
  fill: string | null;
  align: string | null;
}
interface ReadBook {
  sheets: string[];
  freeze: string | null;
  filter: string | null;
  orientation: string;
  fitToPage: boolean;
  fitToWidth: number;
  fitToHeight: number;
  widths: Record<string, number>;
  rows: ReadCell[][];
}

const folder = mkdtempSync(join(tmpdir(), "velmora-workbook-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

// The workbook as Debian's openpyxl reads it back (the script runs /usr/bin/python3).
async function readBack(kind: ReportKind, result: ReportResult): Promise<ReadBook> {
  const path = join(folder, `${kind}.xlsx`);
  writeFileSync(path, await buildReportWorkbook(kind, result));
  const script = resolve(__dirname, "../../../tests/support/read_xlsx.py");
  return JSON.parse(execFileSync(script, [path], { encoding: "utf8" })) as ReadBook;
}

const values = (book: ReadBook) => book.rows.map((row) => row.map((cell) => cell.value));
const longLabel = "L".repeat(80);

const clientSheet: ReportResult = {
  columns: [
    { key: "date", header: "Date", type: "date" },
    { key: "label", header: "Libellé", type: "text" },
    { key: "debit", header: "Débit", type: "currency" },
    { key: "credit", header: "Crédit", type: "currency" },
  ],
  rows: [
    { date: "2024-03-05", label: "=1+1", debit: 100.0004, credit: null },
    { date: "pas une date", label: longLabel, debit: null, credit: 40.5 },
  ],
  infoLines: ["Client : A/B: Co", "Période : Toutes périodes"],
  fileNameSuffix: "A/B: Co",
};

describe("report workbook", () => {
  it.each([
    {
      kind: "fiche_client" as const,
      result: clientSheet,
      freeze: "A6",
      filter: "A5:D7",
      widths: { A: 14, B: 70, C: 18, D: 18 },
      footer: [
        ["Total débit", null, null, 100],
        ["Total crédit", null, null, 40.5],
        ["Solde total", null, null, 59.5],
      ],
    },
    {
      kind: "solde_clients" as const,
      result: {
        columns: [
          { key: "client", header: "Client", type: "text" },
          { key: "debit", header: "Débit", type: "currency" },
          { key: "credit", header: "Crédit", type: "currency" },
          { key: "solde", header: "Solde", type: "currency" },
        ],
        rows: [
          { client: "Alpha", debit: 0.0004, credit: 0, solde: 0 },
          { client: "Beta", debit: 10.0004, credit: 5, solde: 5 },
        ],
        infoLines: ["Période : Toutes périodes"],
      } satisfies ReportResult,
      freeze: "A5",
      filter: "A4:D6",
      widths: { A: 36, B: 18, C: 18, D: 18 },
      footer: [
        // Summed, then rounded: 0.0004 + 10.0004 is 10.001 (rounding each term would give 10.000).
        ["Total débit", null, null, 10.001],
        ["Total crédit", null, null, 5],
        ["Solde total", null, null, 5.001],
      ],
    },
    {
      kind: "liste_avances" as const,
      result: {
        columns: [
          { key: "client_name", header: "Client", type: "text" },
          { key: "date", header: "Date", type: "date" },
          { key: "amount", header: "Montant", type: "currency" },
        ],
        rows: [
          { client_name: "A", date: "2024-01-01", amount: 100 },
          { client_name: "B", date: "2024-01-02", amount: 50.5 },
          { client_name: "C", date: "2024-01-03", amount: 0.25 },
        ],
      } satisfies ReportResult,
      freeze: "A4",
      filter: "A3:C6",
      widths: { A: 28, B: 18, C: 13 },
      footer: [
        ["Nombre total d\u2019avances", 3],
        ["Montant total", 150.75],
      ],
    },
    {
      kind: "factures_impayees" as const,
      result: {
        columns: [
          { key: "client_name", header: "Client", type: "text" },
          { key: "reste", header: "Solde restant", type: "currency" },
        ],
        rows: [{ client_name: longLabel, reste: "n/a" }],
      } satisfies ReportResult,
      freeze: "A4",
      filter: "A3:B4",
      widths: { A: 60, B: 15 },
      footer: [],
    },
    {
      kind: "liste_bl" as const,
      result: {
        columns: [
          { key: "client_name", header: "Client", type: "text" },
          { key: "total_ttc", header: "Total TTC", type: "currency" },
        ],
        rows: [],
      } satisfies ReportResult,
      freeze: "A4",
      filter: "A3:B3",
      widths: { A: 28, B: 18 },
      footer: [
        ["Nombre total de documents", 0],
        ["Montant total", 0],
      ],
    },
  ])("$kind: frozen view, filter, widths and footer", async ({ kind, result, freeze, filter, widths, footer }) => {
    const book = await readBack(kind, result);
    const infoCount = result.infoLines?.length ?? 0;
    const header = infoCount + 3;
    expect(book.freeze).toBe(freeze);
    expect(book.filter).toBe(filter);
    expect(book).toMatchObject({ orientation: "landscape", fitToPage: true, fitToWidth: 1, fitToHeight: 0 });
    expect(book.widths).toMatchObject(widths);
    expect(book.rows[0][0]).toMatchObject({ bold: true });
    expect(book.rows[header - 1].map((cell) => cell.value)).toEqual(result.columns.map((column) => column.header));
    expect(book.rows[header - 1][0]).toMatchObject({ bold: true, fill: "FFE9EEF7", align: "center" });
    const afterData = values(book).slice(header + result.rows.length);
    if (footer.length) {
      expect(afterData[0].every((value) => value === null)).toBe(true);
      expect(afterData.slice(1).map((row) => row.slice(0, footer[0].length))).toEqual(footer);
      const totalRow = book.rows[header + result.rows.length + footer.length];
      const amountCell = totalRow[footer[0].length - 1];
      expect(amountCell).toMatchObject({ format: '#,##0.000 "TND"', bold: true, fill: "FFF8FAFC", align: "right" });
    } else {
      expect(afterData.filter((row) => row.some((value) => value !== null))).toEqual([]);
    }
  });

  it("writes the title, info lines, typed cells and texts as values, and the day the screen shows", async () => {
    const book = await readBack("fiche_client", clientSheet);
    expect(book.sheets).toEqual(["Fiche client"]);
    expect(values(book).slice(0, 5)).toEqual([
      ["Fiche client", null, null, null],
      ["Client : A/B: Co", null, null, null],
      ["Période : Toutes périodes", null, null, null],
      [null, null, null, null],
      ["Date", "Libellé", "Débit", "Crédit"],
    ]);
    const [first, second] = book.rows.slice(5, 7);
    // Written under TZ=Africa/Tunis (UTC+1): the cell still holds 5 March at midnight.
    expect(first[0]).toMatchObject({ value: "2024-03-05T00:00:00", format: "dd/mm/yyyy", align: "center" });
    expect(first[1]).toMatchObject({ value: "=1+1", type: "s" });
    expect(first[2]).toMatchObject({ value: 100.0004, format: '#,##0.000 "TND"', align: "right" });
    expect(first[3].value).toBeNull();
    expect(second[0]).toMatchObject({ value: "pas une date", type: "s" });
    expect(second[2].value).toBeNull();
  });
});

describe("report file and sheet names", () => {
  const june = new Date(2024, 5, 1, 0, 30);
  it.each([
    ["fiche_paie", undefined, "Fiche_De_Paie_2024-06-01.xlsx"],
    ["fiche_client", "A/B: Co", "Fiche_Client_A_B_Co_2024-06-01.xlsx"],
    ["fiche_client", ' _"Zoé" <SARL>|  ', "Fiche_Client_Zoé_SARL_2024-06-01.xlsx"],
    ["fiche_client", "  ", "Fiche_Client_2024-06-01.xlsx"],
  ] as const)("%s with suffix %j is %s", (kind, suffix, expected) => {
    expect(buildReportFileName(kind, june, suffix)).toBe(expected);
  });

  it.each([
    ["Liste des avances non apurées", "Liste des avances non apurées"],
    ["a:b/c?d*e[f]g\\h", "a b c d e f g h"],
    ["Un titre bien plus long que trente et un caractères", "Un titre bien plus long que tre"],
    [":/?*", "État"],
  ])("sheet of %j is %j", (title, expected) => {
    expect(reportSheetName(title)).toBe(expected);
  });
});
