// The values of the two opening forms: defaults, the values of a listed row, the checks run in
// order before sending, and the record sent to the service.
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { toLocalIsoDate } from "../../../data/dates";
import { clientDisplayName, type ClientNameFields } from "../../../data/clientName";
import type { BankAccount } from "../../cash/bankAccounts";
import type { InstrumentType } from "../../instruments/instruments";
import type {
  OpeningEngagementInput,
  OpeningEngagementRow,
  OpeningInstrumentInput,
  OpeningInstrumentRow,
} from "../../opening/openingSituation";

export type FormClient = ClientNameFields & { id: number | null };

export interface OpeningInstrumentFormValues {
  client: FormClient | null;
  date: string;
  amount: string;
  type: InstrumentType;
  reference: string;
  bank: string;
  ccb: string;
  dueDate: string;
}

export interface BankEngagementFormValues {
  partiePrenante: string;
  date: string;
  amount: string;
  type: InstrumentType;
  reference: string;
  bank: string;
  ccb: string;
  dueDate: string;
  bankAccountId: number | "";
}

export function defaultOpeningInstrumentValues(): OpeningInstrumentFormValues {
  return { client: null, date: toLocalIsoDate(), amount: "", type: "check", reference: "", bank: "", ccb: "", dueDate: "" };
}

export function defaultBankEngagementValues(): BankEngagementFormValues {
  return { partiePrenante: "", date: toLocalIsoDate(), amount: "", type: "check", reference: "", bank: "", ccb: "", dueDate: "", bankAccountId: "" };
}

// The stored name stands in for the client until the client itself is read.
export function openingInstrumentFormValues(row: OpeningInstrumentRow): OpeningInstrumentFormValues {
  return {
    client: { id: row.client_id !== null && row.client_id > 0 ? row.client_id : null, societe: row.client_name, nom: row.client_name },
    date: row.payment_date,
    amount: String(row.amount),
    type: row.type,
    reference: row.reference,
    bank: row.bank ?? "",
    ccb: row.ccb ?? "",
    dueDate: row.due_date,
  };
}

export function bankEngagementFormValues(row: OpeningEngagementRow): BankEngagementFormValues {
  return {
    partiePrenante: row.client_name,
    date: row.payment_date,
    amount: String(row.amount),
    type: row.type,
    reference: row.reference,
    bank: row.bank ?? "",
    ccb: row.ccb ?? "",
    dueDate: row.due_date,
    bankAccountId: row.bank_account_id ?? "",
  };
}

const blank = (text: string) => text.trim() === "";
// Negatives are read so that the amount's own refusal names them; an unreadable text says why.
const SIGNED = { negative: true };
const typedAmount = (text: string) => readTypedAmount(text, SIGNED) ?? Number.NaN;
const amountRefusal = (text: string) =>
  typedNumberRefusal(text, SIGNED) ?? (typedAmount(text) > 0 ? null : "Le montant doit être supérieur à 0.");
const orNull = (text: string) => text.trim() || null;

export function checkOpeningInstrument(values: OpeningInstrumentFormValues): string | null {
  if (!values.client) return "Veuillez sélectionner un client.";
  const amount = amountRefusal(values.amount);
  if (amount) return amount;
  if (!values.date) return "La date est obligatoire.";
  if (blank(values.reference)) return "La référence est obligatoire.";
  if (!values.dueDate) return "L'échéance est obligatoire.";
  if (values.type === "check" && blank(values.bank)) return "La banque (émetteur) est obligatoire pour un chèque.";
  return null;
}

export function checkBankEngagement(values: BankEngagementFormValues): string | null {
  if (blank(values.partiePrenante)) return "La partie prenante est obligatoire.";
  const amount = amountRefusal(values.amount);
  if (amount) return amount;
  if (!values.date) return "La date est obligatoire.";
  if (values.bankAccountId === "") return "Le compte bancaire est obligatoire.";
  if (blank(values.reference)) return "La référence est obligatoire.";
  if (!values.dueDate) return "L'échéance est obligatoire.";
  return null;
}

const positiveId = (id: number | null | undefined) => (id !== null && id !== undefined && id > 0 ? id : null);

// The CCB is sent whatever the type: the field only hides for a bill.
export function openingInstrumentInput(values: OpeningInstrumentFormValues, editing?: OpeningInstrumentRow | null): OpeningInstrumentInput {
  return {
    client_id: positiveId(values.client?.id) ?? positiveId(editing?.client_id),
    client_name: clientDisplayName(values.client),
    type: values.type,
    reference: values.reference.trim(),
    amount: typedAmount(values.amount),
    payment_date: values.date,
    due_date: values.dueDate,
    bank: orNull(values.bank),
    ccb: orNull(values.ccb),
  };
}

export function bankEngagementInput(values: BankEngagementFormValues, accounts: Pick<BankAccount, "id" | "bank_name">[]): OpeningEngagementInput {
  const account = accounts.find((a) => a.id === values.bankAccountId);
  return {
    partie_prenante: values.partiePrenante.trim(),
    type: values.type,
    reference: values.reference.trim(),
    amount: typedAmount(values.amount),
    payment_date: values.date,
    due_date: values.dueDate,
    bank: orNull(values.bank) ?? (account?.bank_name || null),
    ccb: orNull(values.ccb),
    bank_account_id: Number(values.bankAccountId),
  };
}

// The lists' text filter: case ignored, blank text filters nothing.
export function matchesText(fields: (string | null | undefined)[], text: string): boolean {
  const needle = text.trim().toLowerCase();
  if (!needle) return true;
  return fields.some((field) => (field ?? "").toLowerCase().includes(needle));
}

export function countText(count: number): string {
  return `${count} ${count === 1 ? "élément" : "éléments"}`;
}
