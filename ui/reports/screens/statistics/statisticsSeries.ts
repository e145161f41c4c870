// The pure side of the statistics view: periods, labels, regrouping of the daily series, shares,
// searches and the date presets.
import { toLocalIsoDate } from "../../../data/dates";
import type { StatisticsRange, StatisticsSummary } from "../../services/statisticsQueries";

export type StatisticsGroupBy = "month" | "year";
export type StatisticsTab = "global" | "entity" | "article" | "libelle";
export type StatisticsDatePreset = "month" | "year" | "all";

export interface StatisticsChartPoint {
  key: string;
  label: string;
  ttc: number;
}

export interface StatisticsPeriodRow {
  key: string;
  count: number;
  ht: number;
  tva: number;
  ttc: number;
}

const MONTH_NAMES = [
  "Janvier",
  "Février",
  "Mars",
  "Avril",
  "Mai",
  "Juin",
  "Juillet",
  "Août",
  "Septembre",
  "Octobre",
  "Novembre",
  "Décembre",
];

export function periodKey(date: string, groupBy: StatisticsGroupBy): string {
  return (date ?? "").slice(0, groupBy === "month" ? 7 : 4);
}

// "03/2024" for a month, the year itself for a year.
export function shortPeriodLabel(key: string, groupBy: StatisticsGroupBy): string {
  if (groupBy === "year") return key;
  const [year, month] = key.split("-");
  return `${month ?? ""}/${year}`;
}

// "Mars 2024"; a month number outside 1..12 stands as its digits.
export function longPeriodLabel(key: string, groupBy: StatisticsGroupBy): string {
  if (groupBy === "year") return key;
  const [year, month] = key.split("-");
  const index = Number(month);
  const name = Number.isInteger(index) && index >= 1 && index <= 12 ? MONTH_NAMES[index - 1] : (month ?? "");
  return `${name} ${year}`;
}

const numberOf = (value: unknown) => {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
};

function sumByPeriod(summary: StatisticsSummary | null, groupBy: StatisticsGroupBy): Map<string, StatisticsPeriodRow> {
  const periods = new Map<string, StatisticsPeriodRow>();
  for (const day of summary?.series ?? []) {
    const key = periodKey(day.date, groupBy);
    const row = periods.get(key) ?? { key, count: 0, ht: 0, tva: 0, ttc: 0 };
    row.count += numberOf(day.count);
    row.ht += numberOf(day.ht);
    row.tva += numberOf(day.tva);
    row.ttc += numberOf(day.ttc);
    periods.set(key, row);
  }
  return periods;
}

// The "Globale" table: one row per period, newest first.
export function groupStatisticsSeries(summary: StatisticsSummary | null, groupBy: StatisticsGroupBy): StatisticsPeriodRow[] {
  return [...sumByPeriod(summary, groupBy).values()].sort((a, b) => (a.key < b.key ? 1 : a.key > b.key ? -1 : 0));
}

// The chart: one point per period, oldest first.
export function statisticsChartPoints(summary: StatisticsSummary | null, groupBy: StatisticsGroupBy): StatisticsChartPoint[] {
  return groupStatisticsSeries(summary, groupBy)
    .reverse()
    .map((row) => ({ key: row.key, label: shortPeriodLabel(row.key, groupBy), ttc: row.ttc }));
}

// "12.5 %", or "—" when the whole is not above zero.
export function shareText(part: number, whole: number): string {
  if (!(whole > 0)) return "—";
  return `${((numberOf(part) / whole) * 100).toFixed(1)} %`;
}

export function sumOf<T>(rows: T[], field: (row: T) => unknown): number {
  return rows.reduce((sum, row) => sum + numberOf(field(row)), 0);
}

// Rows whose name or second text (contact, category) holds the trimmed, lower-cased search.
export function searchRows<T extends { name: string }>(rows: T[], search: string, second: (row: T) => string | null): T[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return rows;
  return rows.filter(
    (row) => (row.name ?? "").toLowerCase().includes(needle) || (second(row) ?? "").toLowerCase().includes(needle),
  );
}

export function presetRange(preset: StatisticsDatePreset, now: Date = new Date()): StatisticsRange {
  if (preset === "all") return { from: "", to: "" };
  const year = now.getFullYear();
  if (preset === "year") return { from: `${year}-01-01`, to: `${year}-12-31` };
  const month = now.getMonth();
  return { from: toLocalIsoDate(new Date(year, month, 1)), to: toLocalIsoDate(new Date(year, month + 1, 0)) };
}
