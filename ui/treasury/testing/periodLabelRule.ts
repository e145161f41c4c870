// The receipts and expenses lists' filter as the pages once ran it over every row in memory: what
// the lists' SQL must keep, row for row.
import { dayWithin } from "../../data/dates";
import { roundMoney } from "../../data/money";
import type { PeriodLabelFilter } from "../periodLabelFilter";

const foldAsciiCase = (text: string) => text.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());

// `value` holds `text` literally, the letters A to Z matching whatever their case (an accented
// letter matches only itself). A missing value holds nothing.
function likeMatches(value: string | null | undefined, text: string): boolean {
  if (value === null || value === undefined) return false;
  return foldAsciiCase(value).includes(foldAsciiCase(text));
}

export function filterByPeriodAndLabel<T extends { date: string; libelle: string }>(rows: T[], filter: PeriodLabelFilter): T[] {
  const search = (filter.libelleSearch ?? "").trim();
  if (!filter.dateFrom && !filter.dateTo && !search) return rows;
  return rows.filter((row) => dayWithin(row.date, filter.dateFrom, filter.dateTo) && (!search || likeMatches(row.libelle, search)));
}

// The footers' totals as the pages summed the rows shown.
export const expenseTotal = (rows: { montant_ttc: number }[]) => roundMoney(rows.reduce((sum, row) => sum + roundMoney(row.montant_ttc), 0));
export const recetteTotal = (rows: { montant: number }[]) => roundMoney(rows.reduce((sum, row) => sum + (Number(row.montant) || 0), 0));
