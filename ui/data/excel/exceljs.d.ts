// The browser build of ExcelJS carries the same interface as the package's main entry.
declare module "exceljs/dist/exceljs.bare.min.js" {
  import * as ExcelJS from "exceljs";
  export = ExcelJS;
}
