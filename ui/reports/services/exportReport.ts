// "Exporter" of the reports page: the report on screen as a workbook saved where the user chooses.
import type { ReportKind, ReportResult } from "./catalogue";
import { buildReportFileName, buildReportWorkbook } from "./reportWorkbook";
import { saveReportWorkbook } from "./saveReportWorkbook";

export async function exportReportToExcel(kind: ReportKind, result: ReportResult): Promise<boolean> {
  const fileName = buildReportFileName(kind, new Date(), result.fileNameSuffix);
  const bytes = await buildReportWorkbook(kind, result);
  return saveReportWorkbook(bytes, fileName, "Exporter l'état");
}
