// "Exporter" of the reports page: the report on screen as a workbook saved where the user chooses.
import { saveExcelFile } from "../../data/excel/saveExcelFile";
import type { ReportKind, ReportResult } from "./catalogue";
import { buildReportFileName, buildReportWorkbook } from "./reportWorkbook";

export async function exportReportToExcel(kind: ReportKind, result: ReportResult): Promise<boolean> {
  const fileName = buildReportFileName(kind, new Date(), result.fileNameSuffix);
  const bytes = await buildReportWorkbook(kind, result);
  return saveExcelFile(bytes, fileName, "Exporter l'état");
}
