// The employee register: one row per person employed, identified by a unique 8-digit CIN. Rows
// are never deleted, so the presence history always keeps its employee.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import type { employees } from "../../data/records";

export type Employee = employees;
export type SalaryPeriod = "daily" | "monthly";

export interface EmployeeInput {
  first_name: string;
  last_name: string;
  cin: string;
  phone?: string | null;
  email?: string | null;
  address?: string | null;
  position?: string | null;
  salary_base?: number | null;
  salary_period?: string | null;
  hire_date: string;
  is_active?: number | boolean | null;
}

export type EmployeeChanges = Partial<EmployeeInput>;

export interface EmployeeListFilters {
  search?: string;
  // true: active only; false: inactive only; absent: all.
  activeOnly?: boolean;
}

const CIN = /^[0-9]{8}$/;

export function validateCin(cin: string): string | null {
  return CIN.test((cin ?? "").trim()) ? null : "Le CIN doit comporter exactement 8 chiffres.";
}

// Any value but "daily" is a monthly base.
export function normalizeSalaryPeriod(period: string | null | undefined): SalaryPeriod {
  return period === "daily" ? "daily" : "monthly";
}

const activeFlag = (value: unknown): number => (value ? 1 : 0);

export async function isCinInUse(cin: string, excludeId?: number | null, executor: Executor = getDatabase()): Promise<boolean> {
  const rows = await executor.select("SELECT 1 FROM employees WHERE cin = ? AND id != ? LIMIT 1", [
    (cin ?? "").trim(),
    excludeId ?? -1,
  ]);
  return rows.length > 0;
}

// Sorted by last then first name in French order; the search matches any of six columns with LIKE,
// so ASCII case is ignored and "%" and "_" keep their wildcard meaning.
export async function listEmployees(filters: EmployeeListFilters = {}, executor: Executor = getDatabase()): Promise<Employee[]> {
  const conditions: string[] = [];
  const params: unknown[] = [];
  if (filters.activeOnly === true) conditions.push("is_active = 1");
  if (filters.activeOnly === false) conditions.push("is_active = 0");
  const search = (filters.search ?? "").trim();
  if (search) {
    conditions.push(
      "(first_name LIKE ? OR last_name LIKE ? OR cin LIKE ? OR phone LIKE ? OR email LIKE ? OR position LIKE ?)",
    );
    params.push(...Array<string>(6).fill(`%${search}%`));
  }
  const where = conditions.length ? ` WHERE ${conditions.join(" AND ")}` : "";
  const rows = await executor.select<Employee>(`SELECT * FROM employees${where} ORDER BY id`, params);
  return sortByNames(rows, (row) => row.last_name, (row) => row.first_name);
}

export async function getEmployeeById(id: number, executor: Executor = getDatabase()): Promise<Employee | null> {
  const [row] = await executor.select<Employee>("SELECT * FROM employees WHERE id = ?", [id]);
  return row ?? null;
}

function requireCin(cin: string): string {
  const refusal = validateCin(cin);
  if (refusal) throw new Error(refusal);
  return cin.trim();
}

const CIN_TAKEN = "Ce CIN est déjà utilisé.";

function columnValues(employee: Omit<Employee, "id">): unknown[] {
  return [
    employee.first_name,
    employee.last_name,
    employee.cin,
    employee.phone,
    employee.email,
    employee.address,
    employee.position,
    employee.salary_base,
    employee.salary_period,
    employee.hire_date,
    employee.is_active,
  ];
}

// The uniqueness check and the insert share one transaction, so two saves of one CIN cannot both
// pass the check.
export async function createEmployee(input: EmployeeInput, executor: Executor = getDatabase()): Promise<number> {
  const cin = requireCin(input.cin);
  return executor.transaction(async (tx) => {
    if (await isCinInUse(cin, null, tx)) throw new Error(CIN_TAKEN);
    const inserted = await tx.execute(
      `INSERT INTO employees
         (first_name, last_name, cin, phone, email, address, position, salary_base, salary_period, hire_date, is_active)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      columnValues({
        first_name: input.first_name,
        last_name: input.last_name,
        cin,
        phone: input.phone ?? "",
        email: input.email ?? "",
        address: input.address ?? "",
        position: input.position ?? "",
        salary_base: roundMoney(input.salary_base),
        salary_period: normalizeSalaryPeriod(input.salary_period),
        hire_date: input.hire_date,
        is_active: activeFlag(input.is_active ?? 1),
      }),
    );
    return inserted.lastInsertId;
  });
}

// The changes merged over the stored row, written back whole.
export async function updateEmployee(id: number, changes: EmployeeChanges, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const stored = await getEmployeeById(id, tx);
    if (!stored) throw new Error("Employé introuvable.");
    let cin = stored.cin;
    if (changes.cin !== undefined) {
      cin = requireCin(changes.cin);
      if (await isCinInUse(cin, id, tx)) throw new Error(CIN_TAKEN);
    }
    const pick = <K extends keyof EmployeeChanges & keyof Employee>(key: K) =>
      changes[key] !== undefined ? changes[key] : stored[key];
    await tx.execute(
      `UPDATE employees SET first_name = ?, last_name = ?, cin = ?, phone = ?, email = ?, address = ?, position = ?,
         salary_base = ?, salary_period = ?, hire_date = ?, is_active = ?
       WHERE id = ?`,
      [
        ...columnValues({
          first_name: pick("first_name") as string,
          last_name: pick("last_name") as string,
          cin,
          phone: pick("phone") as string | null,
          email: pick("email") as string | null,
          address: pick("address") as string | null,
          position: pick("position") as string | null,
          salary_base: roundMoney(pick("salary_base")),
          salary_period: normalizeSalaryPeriod(pick("salary_period") as string | null),
          hire_date: pick("hire_date") as string,
          is_active: changes.is_active !== undefined ? activeFlag(changes.is_active) : stored.is_active,
        }),
        id,
      ],
    );
  });
}
