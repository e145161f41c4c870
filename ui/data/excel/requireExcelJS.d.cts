import type * as ExcelJS from "exceljs";

declare function requireExcelJS(): typeof ExcelJS;
export = requireExcelJS;
