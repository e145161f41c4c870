// Every workbook of the application's exports, by the name its page asks for: the one list the
// workbook worker builds from (ui/app/workbook.worker.ts).
import { workbookRecipe } from "../data/excel/workbookWorker";
import { buildReportWorkbook, REPORT_WORKBOOK } from "../reports/services/reportWorkbook";
import { buildExpensesWorkbook, EXPENSES_WORKBOOK } from "../treasury/expenses/expenseWorkbook";
import { buildStatementWorkbook, STATEMENT_WORKBOOK } from "../treasury/statements/statementWorkbook";

export const workbookRecipes = [
  workbookRecipe(REPORT_WORKBOOK, ({ kind, result }) => buildReportWorkbook(kind, result)),
  workbookRecipe(STATEMENT_WORKBOOK, ({ result, withAccountColumn }) => buildStatementWorkbook(result, withAccountColumn)),
  workbookRecipe(EXPENSES_WORKBOOK, (rows) => buildExpensesWorkbook(rows)),
];
