// A salary payment is one expense of the kind "salaire", booked by the expense service with its
// cash debit, bank debit or outgoing instrument. The payee is the employee's normalised name,
// the only link by which the monthly summary finds the payment.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { createExpense, isCashMethod } from "../../treasury/expenses/expenses";
import { formatEmployeeName } from "./employeeName";

export type SalaryPaymentKind = "full" | "avance";

export const salaryPaymentKindLabels: Record<SalaryPaymentKind, string> = {
  full: "Paiement complet",
  avance: "Avance",
};

export interface SalaryPaymentInput {
  employee: { first_name: string; last_name: string };
  kind: SalaryPaymentKind;
  amount: number;
  date: string;
  method: string;
  bankAccount: { id: number; bank_name: string | null } | null;
  ccb: string;
  reference: string;
  echeance: string;
}

export function salaryExpenseLabel(employee: { first_name: string; last_name: string }): string {
  return `Salaire — ${`${employee.first_name} ${employee.last_name}`.trim()}`;
}

// Answers the expense's id. Cash leaves every bank column empty.
export function recordSalaryPayment(input: SalaryPaymentInput, executor: Executor = getDatabase()): Promise<number> {
  const cash = isCashMethod(input.method);
  const bank = <T>(value: T): T | null => (cash ? null : value);
  return createExpense(
    {
      date: input.date,
      libelle: salaryExpenseLabel(input.employee),
      partie_prenante: formatEmployeeName(input.employee.first_name, input.employee.last_name),
      objet: salaryPaymentKindLabels[input.kind],
      montant_ttc: input.amount,
      valeur_tva: 0,
      banque: bank(input.bankAccount?.bank_name ?? null),
      type_reglement: input.method,
      ccb_num: bank(input.ccb.trim() || null),
      reference: bank(input.reference.trim()),
      echeance: bank(input.echeance),
      type_depense: "salaire",
      bank_account_id: bank(input.bankAccount?.id ?? null),
      reglement_id: null,
      supplier_invoice_id: null,
    },
    {},
    executor,
  );
}
