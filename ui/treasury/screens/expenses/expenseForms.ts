// The expense page's forms: what they hold, the checks run before saving, and what they send to
// the expense service.
import { toLocalIsoDate } from "../../../data/dates";
import type { BankAccount } from "../../cash/bankAccounts";
import type { ExpenseInput, ExpenseListRow, ExpenseUpdateInput } from "../../expenses/expenses";
import { validateOutgoingPayment } from "../payments/outgoingPayment";

export interface NewExpenseForm {
  date: string;
  libelle: string;
  partie_prenante: string;
  montant_ttc: number;
  valeur_tva: number;
}

export interface OutgoingPaymentValue {
  method: string;
  bankAccountId: number | "";
  ccb: string;
  reference: string;
  echeance: string;
}

export function emptyNewExpense(): { form: NewExpenseForm; payment: OutgoingPaymentValue } {
  const today = toLocalIsoDate();
  return {
    form: { date: today, libelle: "", partie_prenante: "", montant_ttc: 0, valeur_tva: 0 },
    payment: { method: "cash", bankAccountId: "", ccb: "", reference: "", echeance: today },
  };
}

// A typed number field: 0 when the text cannot be read.
export function typedNumber(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

// The first refusal of a new expense, or null when it may be saved.
export function newExpenseRefusal(form: NewExpenseForm, payment: OutgoingPaymentValue): string | null {
  if (!form.libelle.trim()) return "Le libellé est obligatoire.";
  if (!(form.montant_ttc > 0)) return "Le montant TTC doit être positif.";
  return validateOutgoingPayment(payment.method, payment.bankAccountId, payment.reference, payment.echeance, payment.ccb);
}

// A cash expense carries none of the account's details.
export function newExpenseInput(form: NewExpenseForm, payment: OutgoingPaymentValue, bankAccounts: BankAccount[]): ExpenseInput {
  const input: ExpenseInput = {
    date: form.date,
    libelle: form.libelle,
    partie_prenante: form.partie_prenante,
    montant_ttc: form.montant_ttc,
    valeur_tva: form.valeur_tva,
    type_reglement: payment.method,
  };
  if (payment.method === "cash") return input;
  const account = bankAccounts.find((candidate) => candidate.id === payment.bankAccountId);
  const ccb = payment.ccb.trim();
  return {
    ...input,
    banque: account?.bank_name,
    ...(ccb ? { ccb_num: ccb } : {}),
    reference: payment.reference.trim(),
    echeance: payment.echeance,
    ...(payment.bankAccountId !== "" ? { bank_account_id: payment.bankAccountId } : {}),
  };
}

export interface EditExpenseForm {
  date: string;
  montant_ttc: number;
  echeance: string;
  reference: string;
}

export function editExpenseForm(row: ExpenseListRow): EditExpenseForm {
  return {
    date: (row.date ?? "").slice(0, 10),
    montant_ttc: Number(row.montant_ttc) || 0,
    echeance: (row.echeance ?? "").slice(0, 10),
    reference: row.reference ?? "",
  };
}

// Reference and due date are edited on every expense not paid in cash.
export function editsInstrumentFields(row: ExpenseListRow): boolean {
  const method = (row.type_reglement ?? "").toLowerCase();
  return method !== "cash" && method !== "especes";
}

export function editExpenseRefusal(form: EditExpenseForm): string | null {
  if (!(form.montant_ttc > 0)) return "Le montant TTC doit être positif.";
  if (!form.date) return "La date est obligatoire.";
  return null;
}

// An emptied due date keeps the stored ones; the reference is sent even when emptied.
export function expenseUpdateInput(row: ExpenseListRow, form: EditExpenseForm): ExpenseUpdateInput {
  const input: ExpenseUpdateInput = { id: row.id, date: form.date, montant_ttc: form.montant_ttc };
  if (!editsInstrumentFields(row)) return input;
  return { ...input, ...(form.echeance ? { echeance: form.echeance } : {}), reference: form.reference };
}
