// The inventory sheet (sale articles and consumables with their quantity, stored or counted in one
// warehouse), the payroll sheet (pay earned from presence against salary paid), and the lists the
// reports page offers as their filters.
import { listConsumableArticles } from "../../articles/services/consumables";
import { compareNamesLoosely, sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { collapseBlanks, formatEmployeeName } from "../../staff/services/employeeName";
import type { InventoryArticleType, ReportColumn, ReportFilters, ReportResult } from "./catalogue";
import { addDateRangeConditions, addInListCondition, buildWhereClause } from "./queryHelpers";
import { amountOf } from "./reportRules";

const SALE_ARTICLE =
  "COALESCE(p.is_active, 1) = 1 AND COALESCE(p.is_consumable, 0) = 0 AND COALESCE(p.is_service, 0) = 0";
const ACTIVE_CONSUMABLE = "COALESCE(p.is_active, 1) = 1";
const HAS_CATEGORY = "p.category IS NOT NULL AND TRIM(p.category) != ''";

const withSaleArticles = (type: InventoryArticleType) => type === "all" || type === "normal";
const withConsumables = (type: InventoryArticleType) => type === "all" || type === "consumable";

export async function getAllArticleCategories(type: InventoryArticleType = "all"): Promise<string[]> {
  const found: (string | null)[] = [];
  if (withSaleArticles(type)) {
    try {
      const rows = await getDatabase().select<{ category: string | null }>(
        `SELECT DISTINCT p.category FROM products p WHERE ${HAS_CATEGORY} AND ${SALE_ARTICLE}`,
      );
      found.push(...rows.map((row) => row.category));
    } catch (error) {
      console.error("getAllArticleCategories: products:", error);
    }
  }
  if (withConsumables(type)) {
    try {
      const rows = await getConsumablesDatabase().select<{ category: string | null }>(
        `SELECT DISTINCT p.category FROM consumable_articles p WHERE ${HAS_CATEGORY} AND ${ACTIVE_CONSUMABLE}`,
      );
      found.push(...rows.map((row) => row.category));
    } catch (error) {
      console.error("getAllArticleCategories: consumable_articles:", error);
    }
  }
  // Names equal but for case are one category, spelled as first met.
  const byLowerCase = new Map<string, string>();
  for (const raw of found) {
    const name = (raw ?? "").trim();
    if (name && !byLowerCase.has(name.toLowerCase())) byLowerCase.set(name.toLowerCase(), name);
  }
  return [...byLowerCase.values()].sort(compareNamesLoosely);
}

interface InventoryArticle {
  name: string | null;
  category: string | null;
  quantity: number;
}

// The quantity of `p` counted from its movements in the one warehouse bound to "?".
const warehouseQuantitySql = (movements: string) =>
  `(SELECT COALESCE(SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END), 0)
    FROM ${movements} m WHERE m.product_id = p.id AND m.warehouse_id = ?)`;

function chosenWarehouse(value: unknown): number | null {
  if (value === null || value === undefined || value === "") return null;
  const id = typeof value === "number" ? value : Number(value);
  return Number.isFinite(id) ? id : null;
}

async function loadSaleArticles(warehouseId: number | null): Promise<InventoryArticle[]> {
  const quantity = warehouseId === null ? "COALESCE(p.stock, 0)" : warehouseQuantitySql("stock_movements");
  return getDatabase().select<InventoryArticle>(
    `SELECT p.name, p.category, ${quantity} AS quantity FROM products p WHERE ${SALE_ARTICLE}`,
    warehouseId === null ? [] : [warehouseId],
  );
}

async function loadConsumables(warehouseId: number | null): Promise<InventoryArticle[]> {
  const db = getConsumablesDatabase();
  if (warehouseId === null) {
    return (await listConsumableArticles(db)).map((article) => ({
      name: article.name,
      category: article.category,
      quantity: amountOf(article.stock),
    }));
  }
  return db.select<InventoryArticle>(
    `SELECT p.name, p.category, ${warehouseQuantitySql("consumable_stock_movements")} AS quantity
     FROM consumable_articles p WHERE ${ACTIVE_CONSUMABLE}`,
    [warehouseId],
  );
}

export async function getInventorySheetReport(filters: ReportFilters): Promise<ReportResult> {
  const categories = (filters.categories ?? []).map((category) => category.trim().toLowerCase()).filter(Boolean);
  const scope = filters.articleType ?? "all";
  const warehouseId = chosenWarehouse(filters.warehouseId);

  const articles: InventoryArticle[] = [];
  if (withSaleArticles(scope)) articles.push(...(await loadSaleArticles(warehouseId)));
  if (withConsumables(scope)) {
    try {
      articles.push(...(await loadConsumables(warehouseId)));
    } catch (error) {
      console.error("Could not load consumable articles for fiche inventaire:", error);
    }
  }

  const kept = categories.length
    ? articles.filter((article) => categories.includes((article.category ?? "").trim().toLowerCase()))
    : articles;
  kept.sort(
    (a, b) => compareNamesLoosely(a.name, b.name) || compareNamesLoosely(a.category, b.category),
  );
  return {
    columns: [
      { key: "name", header: "Nom de l'article", type: "text" },
      { key: "category", header: "Catégorie", type: "text" },
      { key: "quantity", header: "Quantité", type: "number" },
    ],
    rows: kept.map((article) => ({
      name: article.name,
      category: (article.category ?? "").trim() || "—",
      quantity: amountOf(article.quantity),
    })),
  };
}

export interface ReportEmployee {
  id: number;
  name: string;
  is_active: number;
}

export async function listReportEmployees(db: Executor = getDatabase()): Promise<ReportEmployee[]> {
  const rows = await db.select<{ id: number; first_name: string | null; last_name: string | null; is_active: number }>(
    "SELECT id, first_name, last_name, COALESCE(is_active, 1) AS is_active FROM employees ORDER BY id ASC",
  );
  return sortByNames(rows, (row) => row.last_name, (row) => row.first_name).map((row) => ({
    id: row.id,
    name: `${row.first_name ?? ""} ${row.last_name ?? ""}`.trim() || `Employé #${row.id}`,
    is_active: Number(row.is_active),
  }));
}

// Days of a "YYYY-MM" month; 30 when the text is not such a month.
export function daysInYearMonth(yearMonth: string): number {
  const [yearText, monthText] = (yearMonth ?? "").split("-");
  const year = Number(yearText);
  const month = Number(monthText);
  if (!yearText || !monthText || !Number.isFinite(year) || !Number.isInteger(month) || month < 1 || month > 12) return 30;
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

export function payrollModeLabel(method: string | null | undefined): string {
  const lower = (method ?? "").trim().toLowerCase();
  if (!lower) return "—";
  if (["cash", "especes", "espèces"].includes(lower)) return "Espèces";
  if (["check", "cheque", "chèque"].includes(lower)) return "Chèque";
  if (lower === "traite") return "Traite";
  if (["transfer", "virement"].includes(lower)) return "Virement";
  return method ?? "";
}

const payrollColumns: ReportColumn[] = [
  { key: "employee_name", header: "Employé", type: "text" },
  { key: "montant_total", header: "Montant total", type: "currency" },
  { key: "avance", header: "Avance", type: "currency" },
  { key: "solde", header: "Solde", type: "currency" },
  { key: "payment_method", header: "Mode de paiement", type: "text" },
];

interface SalaryPayment {
  id: number;
  partie_prenante: string | null;
  montant_ttc: number | null;
  type_reglement: string | null;
  objet: string | null;
  date: string | null;
}

interface PayrollLine {
  id: number;
  first_name: string | null;
  last_name: string | null;
  salary_base: number;
  salary_period: string;
  earned: number;
  paid: number;
  best?: SalaryPayment;
  bestNonAdvance?: SalaryPayment;
}

// Larger amount, then later date, then higher id.
function isBetter(candidate: SalaryPayment, current: SalaryPayment | undefined): boolean {
  if (!current) return true;
  const a = amountOf(candidate.montant_ttc);
  const b = amountOf(current.montant_ttc);
  if (a !== b) return a > b;
  const dateA = candidate.date ?? "";
  const dateB = current.date ?? "";
  if (dateA !== dateB) return dateA > dateB;
  return candidate.id > current.id;
}

export async function getPayrollSheetReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const chosen = (filters.employeeIds ?? []).map(Number).filter((id) => Number.isInteger(id) && id > 0);

  const employeeConditions: string[] = [];
  const employeeParams: unknown[] = [];
  if (chosen.length) addInListCondition(employeeConditions, employeeParams, "e.id", chosen);
  else employeeConditions.push("COALESCE(e.is_active, 1) = 1");
  const employees = await db.select<Omit<PayrollLine, "earned" | "paid">>(
    `SELECT e.id, e.first_name, e.last_name, COALESCE(e.salary_base, 0) AS salary_base,
            COALESCE(e.salary_period, 'monthly') AS salary_period
     FROM employees e ${buildWhereClause(employeeConditions)}
     ORDER BY e.id ASC`,
    employeeParams,
  );
  sortByNames(employees, (row) => row.last_name, (row) => row.first_name);
  if (!employees.length) return { columns: payrollColumns, rows: [] };
  const lines: PayrollLine[] = employees.map((employee) => ({ ...employee, earned: 0, paid: 0 }));
  const byId = new Map(lines.map((line) => [line.id, line]));

  const presenceConditions = ["p.status IN ('present', 'late')"];
  const presenceParams: unknown[] = [];
  addDateRangeConditions(presenceConditions, presenceParams, "p.date", filters);
  addInListCondition(presenceConditions, presenceParams, "p.employee_id", [...byId.keys()]);
  const presence = await db.select<{ employee_id: number; month: string; days: number }>(
    `SELECT p.employee_id, substr(p.date, 1, 7) AS month, COUNT(*) AS days
     FROM employee_presence p ${buildWhereClause(presenceConditions)}
     GROUP BY p.employee_id, month`,
    presenceParams,
  );
  for (const { employee_id, month, days } of presence) {
    const line = byId.get(employee_id);
    if (!line) continue;
    const base = amountOf(line.salary_base);
    line.earned += line.salary_period === "daily" ? days * base : (days / daysInYearMonth(month)) * base;
  }

  const paymentConditions = ["COALESCE(d.type_depense, '') = 'salaire'"];
  const paymentParams: unknown[] = [];
  addDateRangeConditions(paymentConditions, paymentParams, "d.date", filters);
  const payments = await db.select<SalaryPayment>(
    `SELECT d.id, TRIM(d.partie_prenante) AS partie_prenante, d.montant_ttc, d.type_reglement, d.objet, d.date
     FROM depenses d ${buildWhereClause(paymentConditions)}
     ORDER BY d.date ASC, d.id ASC`,
    paymentParams,
  );
  // Of two employees with one name, the later one in the sheet's order receives the payments.
  const byName = new Map(lines.map((line) => [formatEmployeeName(line.first_name, line.last_name), line]));
  for (const payment of payments) {
    const line = byName.get(collapseBlanks(payment.partie_prenante ?? ""));
    if (!line) continue;
    line.paid += amountOf(payment.montant_ttc);
    if (isBetter(payment, line.best)) line.best = payment;
    if ((payment.objet ?? "").trim().toLowerCase() !== "avance" && isBetter(payment, line.bestNonAdvance)) {
      line.bestNonAdvance = payment;
    }
  }

  return {
    columns: payrollColumns,
    rows: lines.map((line) => {
      const earned = roundMoney(line.earned);
      const paid = roundMoney(line.paid);
      const mode = (line.bestNonAdvance ?? line.best)?.type_reglement ?? "";
      return {
        employee_name: `${line.first_name ?? ""} ${line.last_name ?? ""}`.trim(),
        montant_total: earned,
        avance: paid,
        solde: roundMoney(Math.max(0, earned - paid)),
        payment_method: payrollModeLabel(mode),
      };
    }),
  };
}
