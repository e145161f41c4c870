// A statement as an Excel workbook: the screen table's columns, an empty row, then the balances
// and totals. A plain layout of its own (no title, fill, filter or frozen rows); only the save step
// is shared with the other exports.
import { MONEY_FORMAT } from "../../data/excel/listLayout";
import { loadExcelJS } from "../../data/excel/loadExcelJS";
import { saveExcelFile } from "../../data/excel/saveExcelFile";
import { buildWorkbook, workbookName } from "../../data/excel/workbookWorker";
import { formatDate } from "../../data/dates";
import { roundMoney, toMillimes } from "../../data/money";
import { closingBalance, type StatementResult } from "./statements";
import type { StatementLine } from "./statementTexts";

export type StatementKind = "caisse" | "par-ccb" | "des-ccb";

const FILE_NAME_WORDS: Record<StatementKind, string> = {
  caisse: "relevé de caisse",
  "par-ccb": "relevé par ccb",
  "des-ccb": "relevé des ccb",
};

interface StatementColumn {
  header: string;
  key: string;
  width: number;
  value: (line: StatementLine) => string | number | null;
}

// A side that is not above 0 stays an empty cell.
const amountCell = (amount: number) => (toMillimes(amount) > 0 ? roundMoney(amount) : null);

const ACCOUNT_COLUMN: StatementColumn = {
  header: "Compte bancaire",
  key: "compteBancaire",
  width: 24,
  value: (line) => line.compteBancaire ?? "—",
};

const COLUMNS: StatementColumn[] = [
  { header: "Date", key: "date", width: 14, value: (line) => formatDate(line.date) },
  { header: "Partie prenante ou versante", key: "partie", width: 30, value: (line) => line.partie },
  { header: "Libellé", key: "libelle", width: 55, value: (line) => line.libelle },
  { header: "Débit", key: "debit", width: 16, value: (line) => amountCell(line.debit) },
  { header: "Crédit", key: "credit", width: 16, value: (line) => amountCell(line.credit) },
];

export function statementFileName(kind: StatementKind, dateFrom: string, dateTo: string): string {
  return `${FILE_NAME_WORDS[kind]} ${dateFrom}_${dateTo}.xlsx`;
}

export interface StatementWorkbookInput {
  result: StatementResult;
  withAccountColumn: boolean;
}

// The statement workbook as the workbook worker builds it (ui/data/excel/workbookWorker.ts).
export const STATEMENT_WORKBOOK = workbookName(
  "statement",
  (input: StatementWorkbookInput) => input.result.lines,
  (input, lines) => ({ ...input, result: { ...input.result, lines } }),
);

export async function buildStatementWorkbook(result: StatementResult, withAccountColumn: boolean): Promise<Uint8Array> {
  const ExcelJS = await loadExcelJS();
  const workbook = new ExcelJS.Workbook();
  workbook.created = new Date();
  const sheet = workbook.addWorksheet("Relevé");
  const columns = withAccountColumn ? [COLUMNS[0], ACCOUNT_COLUMN, ...COLUMNS.slice(1)] : COLUMNS;
  sheet.columns = columns.map((column) => ({ key: column.key, width: column.width }));
  const debitColumn = columns.length - 1;

  const header = sheet.getRow(1);
  header.font = { bold: true };
  columns.forEach((column, index) => {
    header.getCell(index + 1).value = column.header;
  });

  // One style object for the amount cells and one for the others, shared by the lines: the writer
  // knows a style it has met by the object itself, where each cell's own copy is compared as text.
  // Frozen, so that a change made to one cell's style fails rather than changing them all.
  const amountStyle = Object.freeze({ numFmt: MONEY_FORMAT });
  const plainStyle = Object.freeze({});
  result.lines.forEach((line, lineIndex) => {
    const row = sheet.getRow(2 + lineIndex);
    columns.forEach((column, index) => {
      const value = column.value(line);
      const cell = row.getCell(index + 1);
      if (value !== null) cell.value = value;
      cell.style = index + 1 >= debitColumn ? amountStyle : plainStyle;
    });
  });

  const summary: [string, number][] = [
    ["Solde antérieur", roundMoney(result.openingBalance)],
    [`Solde au ${formatDate(result.dateTo)}`, closingBalance(result)],
    ["Total débit", roundMoney(result.totalDebit)],
    ["Total crédit", roundMoney(result.totalCredit)],
  ];
  // One empty row between the lines and the summary.
  const firstSummaryRow = 2 + result.lines.length + 1;
  summary.forEach(([label, value], index) => {
    const row = sheet.getRow(firstSummaryRow + index);
    const labelCell = row.getCell(1);
    labelCell.value = label;
    labelCell.font = { bold: true };
    const valueCell = row.getCell(debitColumn);
    valueCell.value = value;
    valueCell.numFmt = MONEY_FORMAT;
  });
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

// Built in the workbook worker. False when the user cancelled the save dialog.
export async function exportStatementToExcel(result: StatementResult, withAccountColumn: boolean, fileName: string): Promise<boolean> {
  const bytes = await buildWorkbook(STATEMENT_WORKBOOK, { result, withAccountColumn });
  return saveExcelFile(bytes, fileName, "Enregistrer le relevé");
}
