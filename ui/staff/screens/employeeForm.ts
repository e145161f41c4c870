// The employee dialog's values and the checks "Enregistrer" runs before it saves, in their order.
import { toLocalIsoDate } from "../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../data/typedNumber";
import { validateCin, type Employee, type EmployeeInput, type SalaryPeriod } from "../services/employees";

export interface EmployeeFormValues {
  first_name: string;
  last_name: string;
  cin: string;
  phone: string;
  email: string;
  address: string;
  position: string;
  salary_base: string;
  salary_period: SalaryPeriod;
  hire_date: string;
  is_active: boolean;
}

export function emptyEmployeeForm(): EmployeeFormValues {
  return {
    first_name: "",
    last_name: "",
    cin: "",
    phone: "",
    email: "",
    address: "",
    position: "",
    salary_base: "",
    salary_period: "monthly",
    hire_date: toLocalIsoDate(),
    is_active: true,
  };
}

export function employeeFormOf(employee: Employee): EmployeeFormValues {
  return {
    first_name: employee.first_name,
    last_name: employee.last_name,
    cin: employee.cin,
    phone: employee.phone ?? "",
    email: employee.email ?? "",
    address: employee.address ?? "",
    position: employee.position ?? "",
    salary_base: String(employee.salary_base ?? ""),
    salary_period: employee.salary_period === "daily" ? "daily" : "monthly",
    hire_date: employee.hire_date,
    is_active: employee.is_active === 1,
  };
}

// What the CIN field keeps of a keystroke: digits only, the first eight.
export function cinFieldText(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, 8);
}

// The salary text by the typed-number rule, to the millime: empty or negative is a base of 0; a
// text the rule refuses is no base (null), and the form says so.
export function parseSalaryBase(text: string): number | null {
  if (typedNumberRefusal(text, { negative: true }) !== null) return null;
  return Math.max(0, readTypedAmount(text, { negative: true }) ?? 0) + 0;
}

// The input to save, or the message that stops the save.
export function employeeInputFrom(values: EmployeeFormValues): { input: EmployeeInput } | { refusal: string } {
  const cinRefusal = validateCin(values.cin);
  if (cinRefusal) return { refusal: cinRefusal };
  if (!values.first_name.trim() || !values.last_name.trim()) return { refusal: "Le prénom et le nom sont obligatoires." };
  const salaryBase = parseSalaryBase(values.salary_base);
  if (salaryBase === null) return { refusal: `Salaire de base : ${typedNumberRefusal(values.salary_base, { negative: true })}` };
  return {
    input: {
      first_name: values.first_name,
      last_name: values.last_name,
      cin: values.cin,
      phone: values.phone,
      email: values.email,
      address: values.address,
      position: values.position,
      salary_base: salaryBase,
      salary_period: values.salary_period,
      hire_date: values.hire_date,
      is_active: values.is_active ? 1 : 0,
    },
  };
}
