// The filter of the receipts and expenses lists, run in memory over rows already read: the period,
// both days included, and the trimmed label search, matched literally (a "%" or "_" typed is that
// character), the letters A to Z whatever their case, as the lists' LIKE once matched them.
import { dayWithin } from "../data/dates";
import { likeMatches } from "../data/likePattern";

export interface PeriodLabelFilter {
  dateFrom?: string | null;
  dateTo?: string | null;
  libelleSearch?: string | null;
}

export function filterByPeriodAndLabel<T extends { date: string; libelle: string }>(rows: T[], filter: PeriodLabelFilter): T[] {
  const search = (filter.libelleSearch ?? "").trim();
  if (!filter.dateFrom && !filter.dateTo && !search) return rows;
  return rows.filter((row) => dayWithin(row.date, filter.dateFrom, filter.dateTo) && (!search || likeMatches(row.libelle, search)));
}
