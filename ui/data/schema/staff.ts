// Employees and their daily presence.
import { col, flag, ID, type TableDef } from "./table";

export const employees: TableDef = {
  name: "employees",
  columns: [
    ID,
    col("first_name", "TEXT NOT NULL"),
    col("last_name", "TEXT NOT NULL"),
    col("cin", "TEXT NOT NULL UNIQUE"),
    col("phone", "TEXT"),
    col("email", "TEXT"),
    col("address", "TEXT"),
    col("position", "TEXT"),
    col("salary_base", "REAL NOT NULL DEFAULT 0"),
    col("salary_period", "TEXT NOT NULL DEFAULT 'monthly' CHECK (salary_period IN ('monthly', 'daily'))"),
    col("hire_date", "TEXT NOT NULL"),
    col("is_active", flag("is_active", 1)),
  ],
};

export const employeePresence: TableDef = {
  name: "employee_presence",
  columns: [
    ID,
    col("employee_id", "INTEGER NOT NULL"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL CHECK (status IN ('present', 'absent', 'late'))"),
  ],
  constraints: ["FOREIGN KEY (employee_id) REFERENCES employees(id) ON DELETE CASCADE", "UNIQUE(employee_id, date)"],
};
