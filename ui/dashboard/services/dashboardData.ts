// The dashboard's figures, read from both database files. Only reads.
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import type { Executor } from "../../data/database";
import { toLocalIsoDate } from "../../data/dates";
import { roundMoney } from "../../data/money";
import { countConsumableArticles, listLowStockConsumables } from "../../articles/services/consumables";
import type { ArticleRecord } from "../../articles/services/types";
import { getCaisseBalance, listBankAccountBalances } from "../../treasury/cash/balances";
import { effectivePaymentSql } from "../../treasury/payments/conditions";
import { failureText, READ_FAILED } from "../../host/failureText";

export interface LowStockArticle {
  key: string; // "r-" + id for a product, "c-" + id for a consumable
  name: string;
  category: string | null;
  stock: number;
}

export interface MonthBucket {
  ym: string;
  label: string;
  count: number;
}

export interface DashboardFigures {
  totalArticles: number;
  lowStock: LowStockArticle[];
  entriesToday: number;
  exitsToday: number;
  cashBalance: number;
  bankBalance: number;
  bankAccountCount: number;
  months: MonthBucket[];
}

export const EMPTY_FIGURES: Readonly<DashboardFigures> = Object.freeze({
  totalArticles: 0,
  lowStock: [],
  entriesToday: 0,
  exitsToday: 0,
  cashBalance: 0,
  bankBalance: 0,
  bankAccountCount: 0,
  months: [],
});

export const SHORT_MONTHS = [
  "Janv.",
  "Févr.",
  "Mars",
  "Avr.",
  "Mai",
  "Juin",
  "Juil.",
  "Août",
  "Sept.",
  "Oct.",
  "Nov.",
  "Déc.",
] as const;

// The `months` months ending with the month of `now`, oldest first, counted back from the first
// day of that month so that the year turns correctly across January.
export function buildMonthBuckets(months: number, now: Date = new Date()): MonthBucket[] {
  const buckets: MonthBucket[] = [];
  for (let back = months - 1; back >= 0; back--) {
    const first = new Date(now.getFullYear(), now.getMonth() - back, 1);
    buckets.push({ ym: toLocalIsoDate(first).slice(0, 7), label: SHORT_MONTHS[first.getMonth()], count: 0 });
  }
  return buckets;
}

const countOf = (rows: { count: unknown }[]) => {
  const count = Number(rows[0]?.count);
  return Number.isFinite(count) ? count : 0;
};

const sumOf = (rows: { total: unknown }[]) => roundMoney(rows[0]?.total ?? 0);

async function countArticles(main: Executor, consumables: Executor): Promise<number> {
  const products = await main.select<{ count: number }>(
    "SELECT COUNT(*) as count FROM products WHERE COALESCE(is_active, 1) = 1",
  );
  return countOf(products) + (await countConsumableArticles(consumables));
}

// Products first, then consumables, sorted by stock with equal stocks kept in that order.
async function listLowStock(main: Executor, consumables: Executor): Promise<LowStockArticle[]> {
  const products = await main.select<ArticleRecord>(
    "SELECT * FROM products WHERE stock < 5 AND COALESCE(is_service, 0) = 0 AND COALESCE(is_active, 1) = 1 ORDER BY stock ASC",
  );
  const consumableRows = await listLowStockConsumables(consumables);
  const article = (prefix: string) => (row: ArticleRecord) => ({
    key: `${prefix}-${row.id}`,
    name: row.name,
    category: row.category,
    stock: Number(row.stock),
  });
  return [...products.map(article("r")), ...consumableRows.map(article("c"))].sort((a, b) => a.stock - b.stock);
}

async function entriesOfDay(main: Executor, today: string): Promise<number> {
  const rows = await main.select<{ total: number | null }>(
    `SELECT SUM(r.amount) AS total FROM reglements r WHERE substr(r.date, 1, 10) = ? AND ${effectivePaymentSql}`,
    [today],
  );
  return sumOf(rows);
}

async function exitsOfDay(main: Executor, today: string): Promise<number> {
  const rows = await main.select<{ total: number | null }>(
    "SELECT SUM(montant_ttc) AS total FROM depenses WHERE substr(date, 1, 10) = ?",
    [today],
  );
  return sumOf(rows);
}

async function bankBalances(main: Executor): Promise<{ count: number; balance: number }> {
  const accounts = await listBankAccountBalances(main);
  return { count: accounts.length, balance: roundMoney(accounts.reduce((sum, account) => sum + account.balance, 0)) };
}

// Customer invoices of the last twelve months, whatever their status; later ones fall outside.
async function invoicesPerMonth(main: Executor, now: Date): Promise<MonthBucket[]> {
  const buckets = buildMonthBuckets(12, now);
  const rows = await main.select<{ ym: string; count: number }>(
    `SELECT substr(date, 1, 7) AS ym, COUNT(*) AS count FROM invoices
     WHERE date(substr(date, 1, 10)) >= date(?) GROUP BY substr(date, 1, 7)`,
    [`${buckets[0].ym}-01`],
  );
  const counts = new Map(rows.map((row) => [row.ym, Number(row.count)]));
  return buckets.map((bucket) => ({ ...bucket, count: counts.get(bucket.ym) ?? 0 }));
}

// The figures the dashboard reads one by one; a card shows the failure of its own.
export type DashboardFigure = "articles" | "lowStock" | "entries" | "exits" | "cash" | "bank" | "months";

export interface DashboardLoad {
  figures: DashboardFigures;
  // The reason each figure that could not be read failed; such a figure keeps its start value.
  failures: Partial<Record<DashboardFigure, string>>;
}

export const EMPTY_LOAD: Readonly<DashboardLoad> = Object.freeze({ figures: EMPTY_FIGURES, failures: {} });

// Reads every figure, one after the other. A failing read leaves its figure at its start value
// with its reason, and the next figures are read all the same.
export async function loadDashboard(now: Date = new Date()): Promise<DashboardLoad> {
  const figures: DashboardFigures = { ...EMPTY_FIGURES, lowStock: [], months: [] };
  const failures: DashboardLoad["failures"] = {};
  const today = toLocalIsoDate(now);
  const main = getDatabase();
  const consumables = getConsumablesDatabase();
  const step = async (figure: DashboardFigure, read: () => Promise<void>) => {
    try {
      await read();
    } catch (error) {
      console.error("Error loading dashboard data:", error);
      failures[figure] = failureText(error, READ_FAILED);
    }
  };
  await step("articles", async () => {
    figures.totalArticles = await countArticles(main, consumables);
  });
  await step("lowStock", async () => {
    figures.lowStock = await listLowStock(main, consumables);
  });
  await step("entries", async () => {
    figures.entriesToday = await entriesOfDay(main, today);
  });
  await step("exits", async () => {
    figures.exitsToday = await exitsOfDay(main, today);
  });
  await step("cash", async () => {
    figures.cashBalance = await getCaisseBalance(main);
  });
  await step("bank", async () => {
    const bank = await bankBalances(main);
    figures.bankAccountCount = bank.count;
    figures.bankBalance = bank.balance;
  });
  await step("months", async () => {
    figures.months = await invoicesPerMonth(main, now);
  });
  return { figures, failures };
}

// "Cumul de 1 compte bancaire", "Cumul de 3 comptes bancaires".
export function bankBalanceHint(accounts: number): string {
  if (accounts === 0) return "Aucun compte bancaire configuré";
  const plural = accounts > 1 ? "s" : "";
  return `Cumul de ${accounts} compte${plural} bancaire${plural}`;
}

export function invoiceCountText(count: number): string {
  return `${count} facture${count > 1 ? "s" : ""}`;
}
