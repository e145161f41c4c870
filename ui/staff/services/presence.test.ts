import { describe, expect, it } from "vitest";
import { createExpense } from "../../treasury/expenses/expenses";
import { addEmployee, db, withStaffHost } from "../testing/fixture";
import { updateEmployee } from "./employees";
import {
  getDailyPresence,
  getMonthlyPresenceSummary,
  setPresenceStatus,
  summaryAmounts,
  type PresenceStatus,
} from "./presence";

withStaffHost();

async function mark(employeeId: number, month: string, days: number, status: PresenceStatus, from = 1) {
  for (let day = from; day < from + days; day += 1) {
    await setPresenceStatus(employeeId, `${month}-${String(day).padStart(2, "0")}`, status);
  }
}

function paySalary(payee: string, amount: number, date: string, kind: string | null = "salaire") {
  return createExpense({
    date,
    libelle: `Salaire — ${payee}`,
    partie_prenante: payee,
    montant_ttc: amount,
    valeur_tva: 0,
    type_reglement: "cash",
    type_depense: kind,
  });
}

describe("daily presence", () => {
  it("lists the active employees with that day's status, and changes a status in place", async () => {
    const ali = await addEmployee({ first_name: "Ali", last_name: "Zaied" });
    const amel = await addEmployee({ first_name: "Amel", last_name: "Ayari" });
    await addEmployee({ first_name: "Omar", last_name: "Baccar", is_active: 0 });
    await setPresenceStatus(ali, "2024-03-04", "present");
    await setPresenceStatus(ali, "2024-03-05", "absent");
    await setPresenceStatus(ali, "2024-03-04", "late");
    const day = await getDailyPresence("2024-03-04");
    expect(day.map((row) => [row.employee_id, row.status, row.presence_id === null])).toEqual([
      [amel, null, true],
      [ali, "late", false],
    ]);
    expect(await db.select("SELECT date, status FROM employee_presence WHERE employee_id = ? ORDER BY date", [ali])).toEqual([
      { date: "2024-03-04", status: "late" },
      { date: "2024-03-05", status: "absent" },
    ]);
  });

  it("refuses a status outside the three", async () => {
    const ali = await addEmployee();
    await expect(setPresenceStatus(ali, "2024-03-04", "holiday" as PresenceStatus)).rejects.toBeTruthy();
    expect(await db.select("SELECT id FROM employee_presence")).toEqual([]);
  });
});

describe("monthly summary", () => {
  it.each(["2024-13", "2024-00", "2024-1", "", "24-05", "2024-05-01"])("is empty for the month text %j", async (text) => {
    await addEmployee();
    expect(await getMonthlyPresenceSummary(text)).toEqual([]);
  });

  it("accepts a month text with blanks around it and lists an employee without presence with zeros", async () => {
    const id = await addEmployee({ salary_base: 1000 });
    expect(await getMonthlyPresenceSummary(" 2024-05 ")).toEqual([
      expect.objectContaining({ employee_id: id, present: 0, absent: 0, late: 0, paid_days: 0, estimated_pay: 0, paid_amount: 0 }),
    ]);
  });

  it.each([
    ["2024-02", "monthly", 2900, 20, 0, 3, 2000],
    ["2025-02", "monthly", 2900, 20, 0, 0, 2071.429],
    ["2024-04", "monthly", 2900, 28, 2, 0, 2900],
    ["2024-03", "monthly", 3100, 20, 6, 5, 2600],
    ["2024-03", "daily", 45, 18, 2, 4, 900],
  ] as const)("%s, %s base %s, %s present, %s late, %s absent → %s", async (month, period, base, present, late, absent, expected) => {
    const id = await addEmployee({ salary_base: base, salary_period: period });
    await mark(id, month, present, "present");
    await mark(id, month, late, "late", present + 1);
    await mark(id, month, absent, "absent", present + late + 1);
    await setPresenceStatus(id, "2024-01-31", "present"); // another month counts for nothing
    const [row] = await getMonthlyPresenceSummary(month);
    expect(row).toMatchObject({ present, late, absent, paid_days: present + late, salary_period: period });
    expect(summaryAmounts(row).estimated).toBe(expected);
  });

  it("gives each of many employees its own counts, in name order, those without presence at zero", async () => {
    // More employees than one statement of counts carries; names sort against the ids.
    const staff = 901;
    await db.execute(
      `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)
       INSERT INTO employees (id, first_name, last_name, cin, hire_date, is_active)
       SELECT n, 'A', printf('Nom%04d', 2000 - n), printf('%08d', 20000000 + n), '2024-01-01', 1 FROM seq`,
      [staff],
    );
    await db.execute(
      `WITH RECURSIVE day(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM day WHERE d < 7)
       INSERT INTO employee_presence (employee_id, date, status)
       SELECT id, printf('2024-05-%02d', d), status FROM (
         SELECT e.id, d, CASE WHEN d <= e.id % 4 THEN 'present' WHEN d <= e.id % 4 + e.id % 3 THEN 'late'
                              WHEN d = 7 AND e.id % 5 = 0 THEN 'absent' END AS status
         FROM employees e, day) WHERE status IS NOT NULL`,
    );
    const summary = await getMonthlyPresenceSummary("2024-05");
    const ids = Array.from({ length: staff }, (_, i) => staff - i);
    expect(summary.map((row) => [row.employee_id, row.present, row.late, row.absent])).toEqual(
      ids.map((id) => [id, id % 4, id % 3, id % 5 === 0 ? 1 : 0]),
    );
  });

  it("matches salary paid in the month by the collapsed payee name, letter case exact", async () => {
    const ali = await addEmployee({ first_name: "Ali", last_name: "Ben Salah", salary_base: 3000 });
    await addEmployee({ first_name: "Ali", last_name: "Ben Salah", salary_base: 900 });
    await addEmployee({ first_name: "Omar", last_name: "Zaied", is_active: 0 });
    await paySalary("Ali  Ben Salah ", 100, "2024-04-02");
    await paySalary(" Ali Ben\tSalah", 50.5, "2024-04-30");
    await paySalary("ALI BEN SALAH", 7, "2024-04-03");
    await paySalary("Ali Ben Salah", 9, "2024-05-01");
    await paySalary("Ali Ben Salah", 11, "2024-04-05", null);
    await paySalary("Ali Ben Salah", 13, "2024-04-05", "autre");
    const summary = await getMonthlyPresenceSummary("2024-04");
    expect(summary.map((row) => row.paid_amount)).toEqual([150.5, 150.5]);

    await updateEmployee(ali, { last_name: "Ben Salem" });
    expect((await getMonthlyPresenceSummary("2024-04")).map((row) => [row.last_name, row.paid_amount])).toEqual([
      ["Ben Salah", 150.5],
      ["Ben Salem", 0],
    ]);
  });
});

describe("summaryAmounts", () => {
  it.each([
    [{ estimated_pay: 2071.4285714, paid_amount: 100 }, { estimated: 2071.429, paid: 100, remaining: 1971.429, leftToPay: 1971.429 }],
    [{ estimated_pay: 500, paid_amount: 650.25 }, { estimated: 500, paid: 650.25, remaining: -150.25, leftToPay: 0 }],
    [{ estimated_pay: 851.6129032, paid_amount: 0 }, { estimated: 851.613, paid: 0, remaining: 851.613, leftToPay: 851.613 }],
  ])("%j", (row, expected) => {
    expect(summaryAmounts(row)).toEqual(expected);
  });
});
