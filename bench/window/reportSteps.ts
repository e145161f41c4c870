// The names of the reports walk's steps (bench/window/reportWalk.ts), which bench/reports.ts reads
// back: a report's title and its period.
import { reportTitles, type ReportKind } from "../../ui/reports/services/catalogue";

export const ALL_DATES = "toutes dates";

export const reportStepName = (kind: ReportKind, period: string) => `${reportTitles[kind]} — ${period}`;
