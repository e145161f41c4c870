// The expense page's forms: what they hold, the checks run before saving, and what they send to
// the expense service.
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import type { BankAccount } from "../../cash/bankAccounts";
import type { ExpenseInput, ExpenseListRow, ExpenseUpdateInput } from "../../expenses/expenses";
import { validateOutgoingPayment } from "../payments/outgoingPayment";

export interface NewExpenseForm {
  date: string;
  libelle: string;
  partie_prenante: string;
  // The two amounts as typed, read by the typed-number rule on save.
  montant_ttc: string;
  valeur_tva: string;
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
    form: { date: today, libelle: "", partie_prenante: "", montant_ttc: "0", valeur_tva: "0" },
    payment: { method: "cash", bankAccountId: "", ccb: "", reference: "", echeance: today },
  };
}

// The amount TTC: negatives are read so that its own refusal names them; empty or unreadable is 0
// (an unreadable text is refused first).
const SIGNED = { negative: true };
const ttcOf = (text: string) => readTypedAmount(text, SIGNED) ?? 0;

function ttcRefusal(text: string): string | null {
  return typedNumberRefusal(text, SIGNED) ?? (ttcOf(text) > 0 ? null : "Le montant TTC doit être positif.");
}

// The first refusal of a new expense, or null when it may be saved.
export function newExpenseRefusal(form: NewExpenseForm, payment: OutgoingPaymentValue): string | null {
  if (!form.libelle.trim()) return "Le libellé est obligatoire.";
  const ttc = ttcRefusal(form.montant_ttc);
  if (ttc) return ttc;
  const tva = typedNumberRefusal(form.valeur_tva);
  if (tva) return `Valeur TVA : ${tva}`;
  return validateOutgoingPayment(payment.method, payment.bankAccountId, payment.reference, payment.echeance, payment.ccb);
}

// A cash expense carries none of the account's details.
export function newExpenseInput(form: NewExpenseForm, payment: OutgoingPaymentValue, bankAccounts: BankAccount[]): ExpenseInput {
  const input: ExpenseInput = {
    date: form.date,
    libelle: form.libelle,
    partie_prenante: form.partie_prenante,
    montant_ttc: ttcOf(form.montant_ttc),
    valeur_tva: readTypedAmount(form.valeur_tva) ?? 0,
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
  montant_ttc: string;
  echeance: string;
  reference: string;
}

export function editExpenseForm(row: ExpenseListRow): EditExpenseForm {
  return {
    date: (row.date ?? "").slice(0, 10),
    montant_ttc: String(Number(row.montant_ttc) || 0),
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
  const ttc = ttcRefusal(form.montant_ttc);
  if (ttc) return ttc;
  if (!form.date) return "La date est obligatoire.";
  return null;
}

// An emptied due date keeps the stored ones; the reference is sent even when emptied.
export function expenseUpdateInput(row: ExpenseListRow, form: EditExpenseForm): ExpenseUpdateInput {
  const input: ExpenseUpdateInput = { id: row.id, date: form.date, montant_ttc: ttcOf(form.montant_ttc) };
  if (!editsInstrumentFields(row)) return input;
  return { ...input, ...(form.echeance ? { echeance: form.echeance } : {}), reference: form.reference };
}
