// The Excel workbook of a report: one sheet with the title, the info lines, a filled header row
// with an auto-filter, one row per report row formatted by column type, and the footer of its kind.
import type { Borders, Cell, Fill, Font, Row, Style, Worksheet } from "exceljs";
import { toDate, toLocalIsoDate } from "../../data/dates";
import { loadExcelJS } from "../../data/excel/loadExcelJS";
import { fileNameSafeText } from "../../data/excel/saveExcelFile";
import { workbookName } from "../../data/excel/workbookWorker";
import { roundMoney } from "../../data/money";
import {
  documentListAmountKeys,
  ledgerReportKinds,
  reportFileCodes,
  reportTitles,
  type ReportColumn,
  type ReportColumnType,
  type ReportKind,
  type ReportResult,
  type ReportRow,
  type ReportValue,
} from "./catalogue";
import { amountOf } from "./reportRules";

export const CURRENCY_FORMAT = '#,##0.000 "TND"';
export const DATE_FORMAT = "dd/mm/yyyy";
const TITLE_FONT: Partial<Font> = { name: "Calibri", size: 14, bold: true, color: { argb: "FF1E293B" } };
const INFO_FONT: Partial<Font> = { name: "Calibri", size: 11, color: { argb: "FF475569" } };
const HEADER_FILL: Fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE9EEF7" } };
const HEADER_BORDER: Partial<Borders> = { bottom: { style: "thin", color: { argb: "FFB0B8C4" } } };
const FOOTER_FILL: Fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFF8FAFC" } };
const FOOTER_LINE = { style: "thin", color: { argb: "FFE2E8F0" } } as const;
const MIN_WIDTH = 10;
const MAX_WIDTH = 60;

const isEmpty = (value: ReportValue | undefined): value is null | undefined | "" =>
  value === null || value === undefined || value === "";

const finiteNumber = (value: ReportValue): number | null => {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : null;
};

const pad2 = (n: number) => String(n).padStart(2, "0");

// The value of a data cell. A date is the day the screen shows (the local day of the stored text)
// at UTC midnight, which the file holds as that day whatever the workstation's zone.
export function reportCellValue(value: ReportValue | undefined, type: ReportColumnType): string | number | Date | null {
  if (isEmpty(value)) return null;
  if (type === "currency" || type === "number") return finiteNumber(value);
  if (type === "date") {
    const day = toDate(String(value));
    return day ? new Date(Date.UTC(day.getFullYear(), day.getMonth(), day.getDate())) : String(value);
  }
  return String(value);
}

function widthText(value: ReportValue | undefined, type: ReportColumnType): string {
  if (isEmpty(value)) return "";
  if (type === "currency") {
    const n = finiteNumber(value);
    return n === null ? String(value) : `${n.toFixed(3)} TND`;
  }
  if (type === "date") {
    const day = toDate(String(value));
    return day ? `${pad2(day.getDate())}/${pad2(day.getMonth() + 1)}/${day.getFullYear()}` : String(value);
  }
  return String(value);
}

export function reportColumnWidth(column: ReportColumn, rows: readonly ReportRow[]): number {
  let longest = column.header.length;
  for (const row of rows) longest = Math.max(longest, widthText(row[column.key], column.type).length);
  return Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, longest + 2));
}

// The least width of a column by kind, applied after the upper bound.
function minimumWidth(kind: ReportKind, column: ReportColumn, index: number): number {
  const currency = column.type === "currency";
  switch (kind) {
    case "liste_factures":
    case "liste_bl":
    case "liste_bc":
    case "liste_avances":
      return index === 0 ? 28 : index === 1 ? 18 : 0;
    case "fiche_inventaire":
      return { name: 32, category: 22, quantity: 14 }[column.key] ?? 0;
    case "fiche_client":
      return column.key === "label" ? 70 : currency ? 18 : 0;
    case "solde_clients":
      return column.key === "client" ? 36 : currency ? 18 : 0;
    case "fiche_paie":
      return column.key === "employee_name" ? 28 : currency ? 16 : column.key === "payment_method" ? 18 : 0;
    default:
      return 0;
  }
}

export function reportSheetName(title: string): string {
  return title.replace(/[:\\/?*[\]]/g, " ").slice(0, 31).trim() || "État";
}

export function buildReportFileName(kind: ReportKind, date: Date = new Date(), suffix?: string | null): string {
  const cleaned = fileNameSafeText(suffix ?? "")
    .replace(/ /g, "_")
    .replace(/^_+|_+$/g, "");
  return `${reportFileCodes[kind] ?? kind}${cleaned ? `_${cleaned}` : ""}_${toLocalIsoDate(date)}.xlsx`;
}

// Currency cells: the currency format, right-aligned; dates: the date format, centred; numbers:
// right-aligned with no format; texts: no style of their own.
function dataCellStyles(): Record<ReportColumnType, Partial<Style>> {
  const styles: Record<ReportColumnType, Partial<Style>> = {
    currency: { numFmt: CURRENCY_FORMAT, alignment: { horizontal: "right" } },
    date: { numFmt: DATE_FORMAT, alignment: { horizontal: "center" } },
    number: { alignment: { horizontal: "right" } },
    text: {},
  };
  for (const style of Object.values(styles)) Object.freeze(style);
  return styles;
}

const sumOf = (rows: readonly ReportRow[], key: string) => roundMoney(rows.reduce((sum, row) => sum + amountOf(row[key]), 0));

function styleFooterCell(cell: Cell, borders: Partial<Borders>): void {
  cell.font = { bold: true };
  cell.fill = FOOTER_FILL;
  cell.border = borders;
}

function addDocumentListFooter(sheet: Worksheet, kind: ReportKind, rows: readonly ReportRow[], amountKey: string): void {
  sheet.addRow([]);
  const countLabel = kind === "liste_avances" ? "Nombre total d\u2019avances" : "Nombre total de documents";
  const all = { top: FOOTER_LINE, bottom: FOOTER_LINE, left: FOOTER_LINE, right: FOOTER_LINE };
  const footers: Row[] = [sheet.addRow([countLabel, rows.length]), sheet.addRow(["Montant total", sumOf(rows, amountKey)])];
  for (const row of footers) {
    row.height = 20;
    styleFooterCell(row.getCell(1), all);
    styleFooterCell(row.getCell(2), all);
    row.getCell(2).alignment = { horizontal: "right" };
  }
  footers[1].getCell(2).numFmt = CURRENCY_FORMAT;
}

function addLedgerFooter(sheet: Worksheet, columnCount: number, rows: readonly ReportRow[]): void {
  sheet.addRow([]);
  const debit = sumOf(rows, "debit");
  const credit = sumOf(rows, "credit");
  const totals: [string, number][] = [
    ["Total débit", debit],
    ["Total crédit", credit],
    ["Solde total", roundMoney(debit - credit)],
  ];
  for (const [label, amount] of totals) {
    const values: (string | number | null)[] = new Array(columnCount).fill(null);
    values[0] = label;
    values[columnCount - 1] = amount;
    const row = sheet.addRow(values);
    row.height = 20;
    for (let index = 1; index <= columnCount; index++) {
      styleFooterCell(row.getCell(index), { top: FOOTER_LINE, bottom: FOOTER_LINE });
    }
    const total = row.getCell(columnCount);
    total.numFmt = CURRENCY_FORMAT;
    total.alignment = { horizontal: "right" };
  }
}

export interface ReportWorkbookInput {
  kind: ReportKind;
  result: ReportResult;
}

// The report workbook as the workbook worker builds it (ui/data/excel/workbookWorker.ts).
export const REPORT_WORKBOOK = workbookName(
  "report",
  (input: ReportWorkbookInput) => input.result.rows,
  (input, rows) => ({ ...input, result: { ...input.result, rows } }),
);

export async function buildReportWorkbook(kind: ReportKind, result: ReportResult): Promise<Uint8Array> {
  const { columns, rows } = result;
  const infoLines = result.infoLines ?? [];
  const headerRowNumber = infoLines.length + 3;
  const title = reportTitles[kind] || "État";

  const ExcelJS = await loadExcelJS();
  const workbook = new ExcelJS.Workbook();
  workbook.created = new Date();
  const sheet = workbook.addWorksheet(reportSheetName(title), {
    views: [{ state: "frozen", ySplit: headerRowNumber }],
    pageSetup: { orientation: "landscape", fitToPage: true, fitToWidth: 1, fitToHeight: 0 },
  });
  sheet.columns = columns.map((column, index) => ({
    key: column.key,
    width: Math.max(reportColumnWidth(column, rows), minimumWidth(kind, column, index)),
  }));

  const titleRow = sheet.addRow([title]);
  titleRow.height = 28;
  titleRow.getCell(1).font = TITLE_FONT;
  titleRow.getCell(1).alignment = { vertical: "middle", horizontal: "left" };
  for (const line of infoLines) {
    const cell = sheet.addRow([line]).getCell(1);
    cell.font = INFO_FONT;
    cell.alignment = { vertical: "middle", horizontal: "left" };
  }
  sheet.addRow([]).height = 10;

  const header = sheet.addRow(columns.map((column) => column.header));
  header.height = 24;
  header.eachCell((cell) => {
    cell.font = { bold: true };
    cell.alignment = { horizontal: "center", vertical: "middle" };
    cell.fill = HEADER_FILL;
    cell.border = HEADER_BORDER;
  });

  // One style object per column type, shared by the column's cells: the writer knows a style it
  // has met by the object itself, where each cell's own copy is written out and compared as text.
  // Frozen, so that a change made to one cell's style fails rather than changing them all.
  const cellStyles = dataCellStyles();
  for (const row of rows) {
    const added = sheet.addRow(columns.map((column) => reportCellValue(row[column.key], column.type)));
    columns.forEach((column, index) => {
      added.getCell(index + 1).style = cellStyles[column.type];
    });
  }

  if (columns.length) {
    sheet.autoFilter = {
      from: { row: headerRowNumber, column: 1 },
      to: { row: headerRowNumber + rows.length, column: columns.length },
    };
  }

  const amountKey = documentListAmountKeys[kind];
  if (amountKey) addDocumentListFooter(sheet, kind, rows, amountKey);
  else if (ledgerReportKinds.includes(kind) && columns.length) addLedgerFooter(sheet, columns.length, rows);

  const buffer = await workbook.xlsx.writeBuffer();
  return new Uint8Array(buffer as ArrayBuffer);
}
