// The expenses exported to an Excel workbook: the list's columns in the shared list layout, a
// footer with the count and the total, and the default file name from the period and filters.
import { ExcelListLayout, MONEY_FORMAT, type ExcelListColumn } from "../../data/excel/listLayout";
import { fileNameSafeText, saveExcelFile } from "../../data/excel/saveExcelFile";
import { buildWorkbook, workbookName } from "../../data/excel/workbookWorker";
import { formatDate } from "../../data/dates";
import { roundMoney } from "../../data/money";
import {
  depensePaymentTypeLabel,
  expenseCounterparty,
  expenseDisplayFieldsOf,
  expenseDisplayLabel,
  type ExpenseListRow,
} from "./expenses";

export interface ExpenseWorkbookRow {
  [key: string]: string | number;
  date: string;
  libelle: string;
  partie: string;
  montant: number;
  mode: string;
  reference: string;
  compte: string;
}

const COLUMNS: ExcelListColumn[] = [
  { header: "Date", key: "date", minWidth: 16 },
  { header: "Libellé", key: "libelle" },
  { header: "Partie prenante", key: "partie" },
  { header: "Montant", key: "montant" },
  { header: "Mode de paiement", key: "mode" },
  { header: "Référence", key: "reference" },
  { header: "Compte", key: "compte" },
];

// Here a method written with capitals or an accent still counts as cash, so its reference is hidden.
const CASH_WRITINGS = new Set(["cash", "especes", "espèces"]);

function accountText(row: ExpenseListRow): string {
  const compte = (row.compte ?? "").trim().toLowerCase();
  if (compte === "caisse") return "Caisse";
  if (compte === "banque") {
    const name = (row.bank_account_name ?? "").trim();
    return name ? `Banque (${name})` : "Banque";
  }
  return row.compte ?? "";
}

export function expenseWorkbookRow(row: ExpenseListRow): ExpenseWorkbookRow {
  const fields = expenseDisplayFieldsOf(row);
  const cash = CASH_WRITINGS.has((row.type_reglement ?? "").trim().toLowerCase());
  return {
    date: formatDate(row.date),
    libelle: expenseDisplayLabel(fields),
    partie: expenseCounterparty(fields),
    montant: roundMoney(row.montant_ttc),
    mode: row.type_reglement === null || row.type_reglement === undefined ? "" : depensePaymentTypeLabel(row.type_reglement),
    reference: cash ? "" : (row.reference ?? "").trim(),
    compte: accountText(row),
  };
}

// The expenses workbook as the workbook worker builds it (ui/data/excel/workbookWorker.ts): the
// rows are shaped there too.
export const EXPENSES_WORKBOOK = workbookName(
  "expenses",
  (rows: ExpenseListRow[]) => rows,
  (_rows, sent) => sent,
);

export async function buildExpensesWorkbook(rows: ExpenseListRow[]): Promise<Uint8Array> {
  const layout = await ExcelListLayout.build({
    sheetName: "Dépenses",
    title: "Liste des dépenses",
    columns: COLUMNS,
    rows: rows.map(expenseWorkbookRow),
    moneyColumns: ["montant"],
  });
  layout.addRow();
  const total = roundMoney(rows.reduce((sum, row) => sum + roundMoney(row.montant_ttc), 0));
  const footer = layout.addRow({ date: `${rows.length} dépense(s)`, montant: total });
  footer.getCell(layout.columnNumber("date")).font = { bold: true };
  const totalCell = footer.getCell(layout.columnNumber("montant"));
  totalCell.font = { bold: true };
  totalCell.numFmt = MONEY_FORMAT;
  return layout.toBytes();
}

// "dépenses <names, joined by ", "> <first>_<last>.xlsx"; names left empty by the cleaning drop out.
export function expenseExportFileName(dateFrom: string, dateTo: string, filterNames: string[] = []): string {
  const period = `${dateFrom}_${dateTo}`;
  const names = filterNames.map(fileNameSafeText).filter(Boolean);
  return names.length ? `dépenses ${names.join(", ")} ${period}.xlsx` : `dépenses ${period}.xlsx`;
}

// Built in the workbook worker. Answers false when the user cancelled the save dialog.
export async function exportExpensesToExcel(
  rows: ExpenseListRow[],
  dateFrom: string,
  dateTo: string,
  filterNames?: string[],
): Promise<boolean> {
  const bytes = await buildWorkbook(EXPENSES_WORKBOOK, rows);
  return saveExcelFile(bytes, expenseExportFileName(dateFrom, dateTo, filterNames), "Enregistrer les dépenses");
}
