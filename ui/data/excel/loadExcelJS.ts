// ExcelJS through its browser build without polyfills (the package's main entry is for Node; the
// full browser build replaces globals of the page), run on first use only.
import type * as ExcelJSModule from "exceljs";
import requireExcelJS from "./requireExcelJS.cjs";

export type ExcelJS = typeof ExcelJSModule;

export async function loadExcelJS(): Promise<ExcelJS> {
  return requireExcelJS();
}
