// A test page on the host's origin with a hook that exports a workbook as its page does (through the
// workbook worker and the host's save dialog) and answers the same workbook built on the page's own
// thread, as the exports built it before they had a worker.
import { bytesToBase64 } from "../../../ui/host/bytes";
import { workbookRecipes } from "../../../ui/app/workbookRecipes";
import { inThreadWorkbookBuilder, type WorkbookName } from "../../../ui/data/excel/workbookWorker";
import type { ReportKind, ReportResult } from "../../../ui/reports/services/catalogue";
import { exportReportToExcel } from "../../../ui/reports/services/exportReport";
import { REPORT_WORKBOOK } from "../../../ui/reports/services/reportWorkbook";
import type { ExpenseListRow } from "../../../ui/treasury/expenses/expenses";
import { EXPENSES_WORKBOOK, exportExpensesToExcel } from "../../../ui/treasury/expenses/expenseWorkbook";
import type { StatementResult } from "../../../ui/treasury/statements/statements";
import { exportStatementToExcel, STATEMENT_WORKBOOK } from "../../../ui/treasury/statements/statementWorkbook";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

export type ExportCase =
  | { workbook: "report"; kind: ReportKind; result: ReportResult }
  | { workbook: "statement"; result: StatementResult; withAccountColumn: boolean; fileName: string }
  | { workbook: "expenses"; rows: ExpenseListRow[]; dateFrom: string; dateTo: string; filterNames?: string[] };

export interface ExportsHooks {
  // Exports the case as its page does; answers whether it was saved and the in-thread workbook.
  exportBoth: (given: ExportCase) => Promise<{ saved: boolean; inThread: string }>;
}

const inThread = inThreadWorkbookBuilder(workbookRecipes);
const built = async <Input,>(workbook: WorkbookName<Input>, input: Input) => bytesToBase64(await inThread(workbook, input));

const hooks: ExportsHooks = {
  exportBoth: async (given) => {
    switch (given.workbook) {
      case "report":
        return {
          saved: await exportReportToExcel(given.kind, given.result),
          inThread: await built(REPORT_WORKBOOK, { kind: given.kind, result: given.result }),
        };
      case "statement":
        return {
          saved: await exportStatementToExcel(given.result, given.withAccountColumn, given.fileName),
          inThread: await built(STATEMENT_WORKBOOK, { result: given.result, withAccountColumn: given.withAccountColumn }),
        };
      case "expenses":
        return {
          saved: await exportExpensesToExcel(given.rows, given.dateFrom, given.dateTo, given.filterNames),
          inThread: await built(EXPENSES_WORKBOOK, given.rows),
        };
    }
  },
};
exposeOnWindow({ ...hooks });

mountTestPage(<h1>Classeurs</h1>);
