// ExcelJS through its browser build without polyfills (the package's main entry is for Node; the
// full browser build replaces globals of the page). The import stays dynamic so that a build that
// splits chunks loads it on first use; the one bundle of today inlines it.
import type * as ExcelJSModule from "exceljs";

export type ExcelJS = typeof ExcelJSModule;

let loading: Promise<ExcelJS> | undefined;

export function loadExcelJS(): Promise<ExcelJS> {
  loading ??= import("exceljs/dist/exceljs.bare.min.js").then((module) => {
    // The build is a CommonJS bundle: its exports arrive as the default export.
    const loaded = module as ExcelJS & { default?: ExcelJS };
    return loaded.default ?? loaded;
  });
  return loading;
}
