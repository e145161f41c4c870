// ExcelJS is loaded on first use, through its browser build (the package's main entry is for Node).
import type * as ExcelJSModule from "exceljs";

export type ExcelJS = typeof ExcelJSModule;

let loading: Promise<ExcelJS> | undefined;

export function loadExcelJS(): Promise<ExcelJS> {
  loading ??= import("exceljs/dist/exceljs.min.js").then((module) => {
    // The build is a CommonJS bundle: its exports arrive as the default export.
    const loaded = module as ExcelJS & { default?: ExcelJS };
    return loaded.default ?? loaded;
  });
  return loading;
}
