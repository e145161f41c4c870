// Attendance of the active employees, one status per employee and day, and the monthly summary
// that turns it into an estimate of the pay earned, set against the salary already paid.
import type { Executor } from "../../data/database";
import { sortByNames } from "../../data/collation";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { collapseBlanks, formatEmployeeName } from "./employeeName";
import { normalizeSalaryPeriod, type SalaryPeriod } from "./employees";

export type PresenceStatus = "present" | "absent" | "late";

export interface DailyPresenceRow {
  employee_id: number;
  first_name: string;
  last_name: string;
  cin: string;
  position: string | null;
  presence_id: number | null;
  status: PresenceStatus | null;
}

export interface MonthlyPresenceSummaryRow {
  employee_id: number;
  first_name: string;
  last_name: string;
  cin: string;
  position: string | null;
  salary_base: number;
  salary_period: SalaryPeriod;
  present: number;
  absent: number;
  late: number;
  paid_days: number;
  estimated_pay: number;
  paid_amount: number;
}

// The active employees by last then first name, in French order.
export async function getDailyPresence(date: string, executor: Executor = getDatabase()): Promise<DailyPresenceRow[]> {
  const rows = await executor.select<DailyPresenceRow>(
    `SELECT e.id AS employee_id, e.first_name, e.last_name, e.cin, e.position, p.id AS presence_id, p.status
     FROM employees e
     LEFT JOIN employee_presence p ON p.employee_id = e.id AND p.date = ?
     WHERE e.is_active = 1
     ORDER BY e.id`,
    [date],
  );
  return sortByNames(rows, (row) => row.last_name, (row) => row.first_name);
}

// One statement: the row of that employee and day is created or has its status replaced, with no
// moment between a look-up and a write. The table refuses any status but the three.
export async function setPresenceStatus(
  employeeId: number,
  date: string,
  status: PresenceStatus,
  executor: Executor = getDatabase(),
): Promise<void> {
  await executor.execute(
    `INSERT INTO employee_presence (employee_id, date, status) VALUES (?, ?, ?)
     ON CONFLICT(employee_id, date) DO UPDATE SET status = excluded.status`,
    [employeeId, date, status],
  );
}

const MONTH = /^(\d{4})-(\d{2})$/;

const isLeapYear = (year: number) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;

export function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

// "YYYY-MM" (blanks around allowed, month 01 to 12), else null.
export function parseMonthKey(text: string): { key: string; year: number; month: number } | null {
  const match = MONTH.exec((text ?? "").trim());
  if (!match) return null;
  const month = Number(match[2]);
  if (month < 1 || month > 12) return null;
  return { key: match[0], year: Number(match[1]), month };
}

// Salary paid in the month per payee name, blanks collapsed; letter case is kept, so only the
// exact name of an employee finds its payments.
async function salaryPaidByPayee(monthKey: string, executor: Executor): Promise<Map<string, number>> {
  const rows = await executor.select<{ partie_prenante: string; montant_ttc: number | null }>(
    `SELECT partie_prenante, montant_ttc FROM depenses
     WHERE type_depense = 'salaire' AND substr(date, 1, 7) = ? AND partie_prenante IS NOT NULL`,
    [monthKey],
  );
  const paid = new Map<string, number>();
  for (const row of rows) {
    const key = collapseBlanks(row.partie_prenante);
    if (key) paid.set(key, roundMoney((paid.get(key) ?? 0) + Number(row.montant_ttc ?? 0)));
  }
  return paid;
}

interface ActiveEmployee {
  id: number;
  first_name: string;
  last_name: string;
  cin: string;
  position: string | null;
  salary_base: number | null;
  salary_period: string | null;
}

// SQLite refuses a compound select of more than 500 terms.
const PRESENCE_QUERIES_PER_STATEMENT = 400;

type StatusCounts = Map<PresenceStatus, number>;

// Each employee's statuses in the month are counted by a query of its own; the queries travel
// joined by UNION ALL, a few hundred to a statement, so that the bridge is crossed once per
// statement rather than once per employee. An employee without presence has no rows.
async function presenceCountsByEmployee(
  employeeIds: readonly number[],
  monthKey: string,
  executor: Executor,
): Promise<Map<number, StatusCounts>> {
  const counts = new Map<number, StatusCounts>();
  for (let start = 0; start < employeeIds.length; start += PRESENCE_QUERIES_PER_STATEMENT) {
    const ids = employeeIds.slice(start, start + PRESENCE_QUERIES_PER_STATEMENT);
    const rows = await executor.select<{ employee_id: number; status: PresenceStatus; n: number }>(
      ids
        .map(
          () => `SELECT employee_id, status, COUNT(*) AS n FROM employee_presence
                 WHERE employee_id = ? AND substr(date, 1, 7) = ? GROUP BY employee_id, status`,
        )
        .join(" UNION ALL "),
      ids.flatMap((id) => [id, monthKey]),
    );
    for (const row of rows) {
      const id = Number(row.employee_id);
      const own = counts.get(id) ?? new Map<PresenceStatus, number>();
      own.set(row.status, Number(row.n));
      counts.set(id, own);
    }
  }
  return counts;
}

// The estimate is left unrounded; the page rounds what it shows. Presence is counted with one
// query per active employee.
export async function getMonthlyPresenceSummary(
  monthText: string,
  executor: Executor = getDatabase(),
): Promise<MonthlyPresenceSummaryRow[]> {
  const month = parseMonthKey(monthText);
  if (!month) return [];
  const days = daysInMonth(month.year, month.month);
  const employees = sortByNames(
    await executor.select<ActiveEmployee>(
      `SELECT id, first_name, last_name, cin, position, salary_base, salary_period FROM employees
       WHERE is_active = 1 ORDER BY id`,
    ),
    (row) => row.last_name,
    (row) => row.first_name,
  );
  const paidByPayee = await salaryPaidByPayee(month.key, executor);
  const countsByEmployee = await presenceCountsByEmployee(
    employees.map((employee) => employee.id),
    month.key,
    executor,
  );
  const summary: MonthlyPresenceSummaryRow[] = [];
  for (const employee of employees) {
    const counts = countsByEmployee.get(Number(employee.id));
    const count = (status: PresenceStatus) => counts?.get(status) ?? 0;
    const present = count("present");
    const late = count("late");
    const paidDays = present + late;
    const period = normalizeSalaryPeriod(employee.salary_period);
    const base = Number(employee.salary_base ?? 0) || 0;
    summary.push({
      employee_id: employee.id,
      first_name: employee.first_name,
      last_name: employee.last_name,
      cin: employee.cin,
      position: employee.position,
      salary_base: base,
      salary_period: period,
      present,
      absent: count("absent"),
      late,
      paid_days: paidDays,
      estimated_pay: period === "daily" ? paidDays * base : (paidDays / days) * base,
      paid_amount: paidByPayee.get(formatEmployeeName(employee.first_name, employee.last_name)) ?? 0,
    });
  }
  return summary;
}

// Amounts as the page shows them: each rounded half upwards to the millime, the rest the
// difference of the two rounded values (negative after an overpayment); the amount a payment
// proposes is that rest floored at 0.
export function roundShownAmount(value: number): number {
  return Math.round(value * 1000) / 1000 + 0;
}

export interface SummaryAmounts {
  estimated: number;
  paid: number;
  remaining: number;
  leftToPay: number;
}

export function summaryAmounts(row: Pick<MonthlyPresenceSummaryRow, "estimated_pay" | "paid_amount">): SummaryAmounts {
  const estimated = roundShownAmount(row.estimated_pay);
  const paid = roundShownAmount(row.paid_amount);
  const remaining = roundShownAmount(estimated - paid);
  return { estimated, paid, remaining, leftToPay: roundShownAmount(Math.max(0, estimated - paid)) };
}
