// ExcelJS through its browser build without polyfills (the package's main entry is for Node; the
// full browser build replaces globals of the page), run on first use only. The workbook builders
// call it inside the workbook worker, whose script carries it (ui/app/startWorkbookWorker.ts);
// the page itself never loads it.
import type * as ExcelJSModule from "exceljs";
import { loadScript } from "../../host/invoke";

export type ExcelJS = typeof ExcelJSModule;

export async function loadExcelJS(): Promise<ExcelJS> {
  const { default: requireExcelJS } = await loadScript(() => import("./requireExcelJS.cjs"));
  return requireExcelJS();
}
