// The read-only queries behind the two statistics pages. Sales figures come from customer
// invoices; purchase totals from expenses, the supplier and article breakdowns from supplier
// invoices. One statement per loader (two for the purchase daily totals), nothing written.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { clientDisplayNameSql } from "../../data/clientName";

export interface StatisticsRange {
  from: string;
  to: string;
}

export interface StatisticsDailyRow {
  date: string;
  count: number;
  ht: number;
  tva: number;
  ttc: number;
}

export interface StatisticsSummary {
  count: number;
  ht: number;
  tva: number;
  ttc: number;
  series: StatisticsDailyRow[];
  secondaryCount?: number;
}

export interface StatisticsEntityRow {
  id: number;
  name: string;
  secondary: string | null;
  count: number;
  ht: number;
  ttc: number;
}

export interface StatisticsArticleRow {
  id: number;
  name: string;
  category: string | null;
  qty: number;
  ht: number;
}

export interface StatisticsDateFilter {
  clause: string;
  params: string[];
}

// Compares the day part of `column` (a name from the code, never typed text) as text, both bounds
// inclusive; blank bounds are no bound.
export function buildStatisticsDateFilter(column: string, range: StatisticsRange): StatisticsDateFilter {
  const conditions: string[] = [];
  const params: string[] = [];
  const from = (range.from ?? "").trim();
  const to = (range.to ?? "").trim();
  if (from) {
    conditions.push(`substr(${column}, 1, 10) >= ?`);
    params.push(from);
  }
  if (to) {
    conditions.push(`substr(${column}, 1, 10) <= ?`);
    params.push(to);
  }
  return { clause: conditions.length ? conditions.join(" AND ") : "1=1", params };
}

const numberOf = (value: unknown) => {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
};

// Sums of the daily rows, not rounded (the screen shows three decimals).
export function buildStatisticsSummary(series: StatisticsDailyRow[]): StatisticsSummary {
  const summary: StatisticsSummary = { count: 0, ht: 0, tva: 0, ttc: 0, series };
  for (const row of series) {
    summary.count += numberOf(row.count);
    summary.ht += numberOf(row.ht);
    summary.tva += numberOf(row.tva);
    summary.ttc += numberOf(row.ttc);
  }
  return summary;
}

export async function getSalesDailyTotals(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsSummary> {
  const filter = buildStatisticsDateFilter("date", range);
  const rows = await executor.select<StatisticsDailyRow>(
    `SELECT substr(date, 1, 10) AS date, COUNT(*) AS count, COALESCE(SUM(subtotal), 0) AS ht,
       COALESCE(SUM(tva_amount), 0) AS tva, COALESCE(SUM(total_amount), 0) AS ttc
     FROM invoices WHERE ${filter.clause} GROUP BY substr(date, 1, 10) ORDER BY substr(date, 1, 10) ASC`,
    filter.params,
  );
  return buildStatisticsSummary(rows);
}

export function getSalesByClient(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsEntityRow[]> {
  const filter = buildStatisticsDateFilter("f.date", range);
  return executor.select<StatisticsEntityRow>(
    `SELECT c.id AS id, ${clientDisplayNameSql} AS name, c.nom AS secondary, COUNT(*) AS count,
       COALESCE(SUM(f.subtotal), 0) AS ht, COALESCE(SUM(f.total_amount), 0) AS ttc
     FROM invoices f JOIN clients c ON c.id = f.client_id
     WHERE ${filter.clause} GROUP BY c.id ORDER BY ttc DESC, c.id`,
    filter.params,
  );
}

export function getSalesByArticle(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsArticleRow[]> {
  const filter = buildStatisticsDateFilter("f.date", range);
  return executor.select<StatisticsArticleRow>(
    `SELECT p.id AS id, p.name AS name, p.category AS category, COALESCE(SUM(ii.quantity), 0) AS qty,
       COALESCE(SUM(ii.total), 0) AS ht
     FROM invoice_items ii JOIN invoices f ON f.id = ii.invoice_id JOIN products p ON p.id = ii.product_id
     WHERE ${filter.clause} GROUP BY p.id ORDER BY ht DESC, p.id`,
    filter.params,
  );
}

// The expenses of the period by day, and the number of supplier invoices dated in it; the two
// statements are in flight together.
export async function getPurchaseDailyTotals(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsSummary> {
  const filter = buildStatisticsDateFilter("date", range);
  const [rows, invoices] = await Promise.all([
    executor.select<StatisticsDailyRow>(
      `SELECT substr(date, 1, 10) AS date, COUNT(*) AS count,
         COALESCE(SUM(montant_ttc - COALESCE(valeur_tva, 0)), 0) AS ht,
         COALESCE(SUM(COALESCE(valeur_tva, 0)), 0) AS tva, COALESCE(SUM(montant_ttc), 0) AS ttc
       FROM depenses WHERE ${filter.clause} GROUP BY substr(date, 1, 10) ORDER BY substr(date, 1, 10) ASC`,
      filter.params,
    ),
    executor.select<{ count: number }>(`SELECT COUNT(*) AS count FROM supplier_invoices WHERE ${filter.clause}`, filter.params),
  ]);
  return { ...buildStatisticsSummary(rows), secondaryCount: numberOf(invoices[0]?.count) };
}

export function getPurchasesBySupplier(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsEntityRow[]> {
  const filter = buildStatisticsDateFilter("si.date", range);
  return executor.select<StatisticsEntityRow>(
    `SELECT fr.id AS id, fr.societe AS name, fr.contact_person AS secondary, COUNT(*) AS count,
       COALESCE(SUM(si.subtotal), 0) AS ht, COALESCE(SUM(si.total_amount), 0) AS ttc
     FROM supplier_invoices si JOIN fournisseurs fr ON fr.id = si.fournisseur_id
     WHERE ${filter.clause} GROUP BY fr.id ORDER BY ttc DESC, fr.id`,
    filter.params,
  );
}

// A supplier line's id denotes a consumable when one exists with that id (files from before ids
// were kept apart share ids between the two tables): such lines are not products' purchases.
export async function getPurchasesByArticle(
  range: StatisticsRange,
  executor: Executor = getDatabase(),
  consumables: Executor = getConsumablesDatabase(),
): Promise<StatisticsArticleRow[]> {
  const filter = buildStatisticsDateFilter("si.date", range);
  const consumableIds = (await consumables.select<{ id: number }>("SELECT id FROM consumable_articles")).map((row) => row.id);
  return executor.select<StatisticsArticleRow>(
    `SELECT p.id AS id, p.name AS name, p.category AS category, COALESCE(SUM(sii.quantity), 0) AS qty,
       COALESCE(SUM(sii.total), 0) AS ht
     FROM supplier_invoice_items sii JOIN supplier_invoices si ON si.id = sii.supplier_invoice_id
       JOIN products p ON p.id = sii.product_id
     WHERE ${filter.clause} AND sii.product_id NOT IN (SELECT value FROM json_each(?))
     GROUP BY p.id ORDER BY ht DESC, p.id`,
    [...filter.params, JSON.stringify(consumableIds)],
  );
}

export function getExpensesByLibelle(range: StatisticsRange, executor: Executor = getDatabase()): Promise<StatisticsEntityRow[]> {
  const filter = buildStatisticsDateFilter("date", range);
  return executor.select<StatisticsEntityRow>(
    `SELECT MIN(id) AS id, COALESCE(NULLIF(TRIM(libelle), ''), 'Non spécifié') AS name, NULL AS secondary,
       COUNT(*) AS count, COALESCE(SUM(montant_ttc - COALESCE(valeur_tva, 0)), 0) AS ht,
       COALESCE(SUM(montant_ttc), 0) AS ttc
     FROM depenses WHERE ${filter.clause} GROUP BY COALESCE(TRIM(libelle), '') ORDER BY ttc DESC, MIN(id)`,
    filter.params,
  );
}
