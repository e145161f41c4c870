// A real host for the staff tests: the treasury fixture's host and resets, with the employees and
// their presence emptied before each test too.
import { beforeEach } from "vitest";
import { db, withTreasuryHost } from "../../treasury/testing/fixture";
import { createEmployee, type EmployeeInput } from "../services/employees";

export { db };

export function withStaffHost(): void {
  withTreasuryHost();
  beforeEach(async () => {
    await db.transaction(async (tx) => {
      await tx.execute("DELETE FROM employee_presence");
      await tx.execute("DELETE FROM employees");
    });
  });
}

let nextCin = 10_000_000;

// An active monthly employee with a fresh CIN, hired on 2024-01-01.
export function addEmployee(fields: Partial<EmployeeInput> = {}): Promise<number> {
  nextCin += 1;
  return createEmployee({
    first_name: "Ali",
    last_name: "Ben Salah",
    cin: String(nextCin),
    salary_base: 0,
    salary_period: "monthly",
    hire_date: "2024-01-01",
    ...fields,
  });
}
