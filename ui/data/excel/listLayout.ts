// The look of a list worksheet shared by the list exports: a title row, optional lines of the
// caller's own, an empty row, a header row, the data rows, then the caller's footer rows. The rows
// above the data stay in view, the header carries an auto-filter, and the page is printed
// landscape, one page wide.
import type { Row, Workbook, Worksheet } from "exceljs";
import { loadExcelJS } from "./loadExcelJS";

export type ExcelCellValue = string | number | null | undefined;

export interface ExcelListColumn {
  header: string;
  key: string;
  minWidth?: number;
}

export interface ExcelListOptions {
  sheetName: string;
  title: string;
  columns: ExcelListColumn[];
  rows: Record<string, ExcelCellValue>[];
  // Keys of the columns whose cells carry the number format "0.000".
  moneyColumns?: string[];
  // Lines written under the title, each from column A; they move the header and the data down.
  lines?: ExcelCellValue[][];
}

export const MONEY_FORMAT = "0.000";

const TITLE_FONT = { name: "Calibri", size: 14, bold: true, color: { argb: "FF1E293B" } };
const HEADER_FILL = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE9EEF7" } } as const;
const HEADER_BORDER = { bottom: { style: "thin", color: { argb: "FFB0B8C4" } } } as const;

// Nothing and empty text leave the cell empty.
function isBlank(value: ExcelCellValue): value is null | undefined | "" {
  return value === null || value === undefined || value === "";
}

function cellText(value: ExcelCellValue): string {
  return value === null || value === undefined ? "" : String(value);
}

// The header's length or the longest data value's, plus 2, within 10 and 60; then the column's own
// minimum. Only data values count, not the title, header or footer cells.
export function excelColumnWidth(column: ExcelListColumn, rows: Record<string, ExcelCellValue>[]): number {
  let length = Array.from(column.header).length;
  for (const row of rows) length = Math.max(length, Array.from(cellText(row[column.key])).length);
  const width = Math.min(60, Math.max(10, length + 2));
  return Math.max(width, column.minWidth ?? 0);
}

export class ExcelListLayout {
  private next: number;

  private constructor(
    readonly workbook: Workbook,
    readonly worksheet: Worksheet,
    private readonly columns: ExcelListColumn[],
    readonly headerRow: number,
    readonly lastDataRow: number,
  ) {
    this.next = lastDataRow + 1;
  }

  static async build(options: ExcelListOptions): Promise<ExcelListLayout> {
    const ExcelJS = await loadExcelJS();
    const lines = options.lines ?? [];
    const headerRow = 3 + lines.length;
    const workbook = new ExcelJS.Workbook();
    workbook.created = new Date();
    const sheet = workbook.addWorksheet(options.sheetName, {
      views: [{ state: "frozen", xSplit: 0, ySplit: headerRow }],
      pageSetup: { orientation: "landscape", fitToPage: true, fitToWidth: 1, fitToHeight: 0 },
    });
    // Key and width only: the header texts are ordinary cells of the header row.
    sheet.columns = options.columns.map((column) => ({ key: column.key, width: excelColumnWidth(column, options.rows) }));

    const title = sheet.getRow(1);
    title.height = 28;
    const titleCell = title.getCell(1);
    titleCell.value = options.title;
    titleCell.font = TITLE_FONT;
    titleCell.alignment = { vertical: "middle", horizontal: "left" };

    lines.forEach((values, index) => writeValues(sheet.getRow(2 + index), values));
    sheet.getRow(headerRow - 1).height = 10;

    const header = sheet.getRow(headerRow);
    header.height = 24;
    header.font = { bold: true };
    options.columns.forEach((column, index) => {
      const cell = header.getCell(index + 1);
      cell.value = column.header;
      cell.fill = HEADER_FILL;
      cell.border = HEADER_BORDER;
    });

    // One style object for the money cells and one for the others, shared by the rows: the writer
    // knows a style it has met by the object itself, where each cell's own copy is compared as text.
    // Frozen, so that a change made to one cell's style fails rather than changing them all.
    const money = new Set(options.moneyColumns ?? []);
    const moneyStyle = Object.freeze({ numFmt: MONEY_FORMAT });
    const plainStyle = Object.freeze({});
    options.rows.forEach((record, rowIndex) => {
      const row = sheet.getRow(headerRow + 1 + rowIndex);
      options.columns.forEach((column, index) => {
        const value = record[column.key];
        if (isBlank(value)) return;
        const cell = row.getCell(index + 1);
        cell.value = value;
        cell.style = money.has(column.key) ? moneyStyle : plainStyle;
      });
    });

    const lastDataRow = headerRow + options.rows.length;
    if (options.rows.length > 0) {
      sheet.autoFilter = { from: { row: headerRow, column: 1 }, to: { row: lastDataRow, column: options.columns.length } };
    }
    return new ExcelListLayout(workbook, sheet, options.columns, headerRow, lastDataRow);
  }

  // The column number (from 1) of a key.
  columnNumber(key: string): number {
    const index = this.columns.findIndex((column) => column.key === key);
    if (index < 0) throw new Error(`unknown column: ${key}`);
    return index + 1;
  }

  // The next row below what has been written (an empty row is skipped by passing no values).
  addRow(values: Record<string, ExcelCellValue> = {}): Row {
    const row = this.worksheet.getRow(this.next++);
    for (const [key, value] of Object.entries(values)) {
      if (!isBlank(value)) row.getCell(this.columnNumber(key)).value = value;
    }
    return row;
  }

  async toBytes(): Promise<Uint8Array> {
    return new Uint8Array(await this.workbook.xlsx.writeBuffer());
  }
}

function writeValues(row: Row, values: ExcelCellValue[]): void {
  values.forEach((value, index) => {
    if (!isBlank(value)) row.getCell(index + 1).value = value;
  });
}
