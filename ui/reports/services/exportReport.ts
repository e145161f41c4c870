// "Exporter" of the reports page: the report on screen as a workbook, built in the workbook
// worker, saved where the user chooses.
import { saveExcelFile } from "../../data/excel/saveExcelFile";
import { buildWorkbook } from "../../data/excel/workbookWorker";
import type { ReportKind, ReportResult } from "./catalogue";
import { buildReportFileName, REPORT_WORKBOOK } from "./reportWorkbook";

export async function exportReportToExcel(kind: ReportKind, result: ReportResult): Promise<boolean> {
  const fileName = buildReportFileName(kind, new Date(), result.fileNameSuffix);
  const bytes = await buildWorkbook(REPORT_WORKBOOK, { kind, result });
  return saveExcelFile(bytes, fileName, "Exporter l'état");
}
