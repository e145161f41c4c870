// The withholding of a supplier invoice's payments: each payment split into HT and TVA, the
// withheld amounts and the net paid in whole millimes, the payments grouped by calendar month of
// payment, and the months that reach the operation code's threshold. Pure: the context comes from
// withholdingContext.ts.
import type { CompanySettings } from "../../data/companySettings";
import { parseStoredDate } from "../../data/dates";
import { toMillimes } from "../../data/money";
import { normalizeResidentFlag } from "../services/supplierIdentity";
import { withholdingThreshold, withholdingTvaShare, type WithholdingTvaChoice } from "./withholdingCodes";

export interface WithholdingInvoice {
  id: number;
  document_number: string;
  date: string;
  total_amount: number;
  subtotal: number;
  tva_amount: number;
  tva_rate: number; // a fraction: 0.19
}

export interface WithholdingPayment {
  depense_id: number;
  date: string; // as stored
  montantTTC: number; // TND, three decimals
  montantHT: number;
  montantTVA: number; // never negative
  tauxTVA: number; // the invoice's fraction
}

export interface WithholdingContext {
  ff: WithholdingInvoice;
  fournisseur: Record<string, unknown>;
  declarant: CompanySettings;
  payments: WithholdingPayment[];
}

export interface WithholdingMonth {
  annee: string;
  mois: string;
  payments: WithholdingPayment[];
}

export interface WithholdingConfig {
  code: string;
  tauxRS: number;
  cnpc: 0 | 1;
  pCharge: 0 | 1;
  acteDepot: 0 | 1;
  retenueTVA: WithholdingTvaChoice;
}

export interface TaxeAdditionnelle {
  code: Exclude<WithholdingTvaChoice, "none">;
  taux: number;
  montant: number; // millimes
}

// One payment as declared; every amount in millimes.
export interface WithholdingOperation {
  depense_id: number;
  anneeFacturation: string;
  montantHT: number;
  montantTVA: number;
  montantTTC: number;
  tauxTVA: number; // percent, two decimals
  tauxRS: number;
  montantRS: number;
  montantNetServi: number;
  taxeAdditionnelle?: TaxeAdditionnelle;
}

export interface WithholdingTotals {
  totalMontantHT: number;
  totalMontantTVA: number;
  totalMontantTTC: number;
  totalMontantRS: number;
  totalMontantNetServi: number;
  totalTaxeAdditionnelle: number;
}

export interface GeneratedDeclaration {
  fileName: string;
  annee: string;
  mois: string;
  operations: WithholdingOperation[];
  totals: WithholdingTotals;
  nbPayments: number;
  xml: string;
}

const pad2 = (n: number) => String(n).padStart(2, "0");
const LEADING_CALENDAR_DAY = /^\d{4}-\d{2}-\d{2}/;

// The payment's calendar date: a text that begins with "YYYY-MM-DD" is that local day whatever
// follows; anything else is read by the project's date reader. Null when the text is unreadable
// (never an invalid Date, so no NaN can reach a month key or the file).
export function parsePaymentDate(text: string | null | undefined): Date | null {
  const raw = String(text ?? "");
  const normalized = raw.includes("T") ? raw : raw.replace(" ", "T");
  const day = LEADING_CALENDAR_DAY.exec(normalized);
  return parseStoredDate(day ? day[0] : normalized);
}

// "dd/mm/yyyy" of the payment date; empty for an unreadable date.
export function formatDeclarationDate(text: string | null | undefined): string {
  const date = parsePaymentDate(text);
  if (!date) return "";
  return `${pad2(date.getDate())}/${pad2(date.getMonth() + 1)}/${String(date.getFullYear()).padStart(4, "0")}`;
}

// The stored dates of the payments that cannot be read, in payment order.
export function unreadablePaymentDates(payments: readonly WithholdingPayment[]): string[] {
  return payments.filter((payment) => parsePaymentDate(payment.date) === null).map((payment) => payment.date);
}

// The payments by calendar month of payment, ascending; each month keeps the payments' order.
// A payment whose date cannot be read belongs to no month (validation refuses such an invoice).
export function groupPaymentsByMonth(payments: readonly WithholdingPayment[]): WithholdingMonth[] {
  const months = new Map<string, WithholdingMonth>();
  for (const payment of payments) {
    const date = parsePaymentDate(payment.date);
    if (!date) continue;
    const annee = String(date.getFullYear()).padStart(4, "0");
    const mois = pad2(date.getMonth() + 1);
    const key = `${annee}-${mois}`;
    const month = months.get(key) ?? { annee, mois, payments: [] };
    month.payments.push(payment);
    months.set(key, month);
  }
  return [...months.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([, month]) => month);
}

// The TTC total of the payments in whole millimes: each amount counted as millimes before it is
// added, so that three payments making 1000.000 reach 1000.000 (as floats they make 999.9999…).
export function sumPaymentsTtcMillimes(payments: readonly WithholdingPayment[]): number {
  return payments.reduce((sum, payment) => sum + toMillimes(payment.montantTTC), 0);
}

// The TTC total of the payments in TND.
export function sumPaymentsTtc(payments: readonly WithholdingPayment[]): number {
  return sumPaymentsTtcMillimes(payments) / 1000;
}

// Whether the month's total meets the threshold; always true for a code without one. Compared in
// whole millimes, without tolerance: 999.999 stays below 1000.
export function meetsThreshold(code: string, payments: readonly WithholdingPayment[]): boolean {
  const threshold = withholdingThreshold(code);
  if (threshold === undefined || !(threshold > 0)) return true;
  return sumPaymentsTtcMillimes(payments) >= toMillimes(threshold);
}

// Whether the month is declared under the config's code.
export function monthMeetsThreshold(config: Pick<WithholdingConfig, "code">, month: WithholdingMonth): boolean {
  return meetsThreshold(config.code, month.payments);
}

// The nearest integer, an exact half going upward.
const roundHalfUp = (value: number) => Math.round(value) + 0;

// A percentage as the file carries it: two decimals, as money rounds (the exact binary value).
export const roundRate = (value: number) => Number(value.toFixed(2)) + 0;

// The year of the payment date, four digits ("" when the date cannot be read).
function paymentYear(text: string): string {
  const date = parsePaymentDate(text);
  return date ? String(date.getFullYear()).padStart(4, "0") : "";
}

export function computeWithholdingOperation(payment: WithholdingPayment, config: WithholdingConfig): WithholdingOperation {
  const montantHT = toMillimes(payment.montantHT);
  const montantTVA = toMillimes(payment.montantTVA);
  const montantTTC = toMillimes(payment.montantTTC);
  const rate = config.tauxRS;
  let montantRS = roundHalfUp((montantHT * rate) / 100);
  // The payer bears the tax: withheld on the HT grossed up, which is left unrounded. At 100 % the
  // gross-up has no meaning and the whole HT is withheld.
  if (config.pCharge === 1 && rate < 100) {
    const grossedUp = montantHT / (1 - rate / 100);
    montantRS = roundHalfUp((grossedUp * rate) / 100);
  }
  let taxeAdditionnelle: TaxeAdditionnelle | undefined;
  if (montantTVA > 0 && config.retenueTVA !== "none") {
    const share = withholdingTvaShare(config.retenueTVA);
    taxeAdditionnelle = { code: config.retenueTVA, taux: share, montant: roundHalfUp((montantTVA * share) / 100) };
  }
  const operation: WithholdingOperation = {
    depense_id: payment.depense_id,
    anneeFacturation: paymentYear(payment.date),
    montantHT,
    montantTVA,
    montantTTC,
    tauxTVA: roundRate(payment.tauxTVA * 100),
    tauxRS: roundRate(rate),
    montantRS,
    montantNetServi: montantTTC - montantRS - (taxeAdditionnelle?.montant ?? 0),
  };
  if (taxeAdditionnelle) operation.taxeAdditionnelle = taxeAdditionnelle;
  return operation;
}

// The integer sums of a month's operations.
export function withholdingTotals(operations: readonly WithholdingOperation[]): WithholdingTotals {
  const totals: WithholdingTotals = {
    totalMontantHT: 0,
    totalMontantTVA: 0,
    totalMontantTTC: 0,
    totalMontantRS: 0,
    totalMontantNetServi: 0,
    totalTaxeAdditionnelle: 0,
  };
  for (const operation of operations) {
    totals.totalMontantHT += operation.montantHT;
    totals.totalMontantTVA += operation.montantTVA;
    totals.totalMontantTTC += operation.montantTTC;
    totals.totalMontantRS += operation.montantRS;
    totals.totalMontantNetServi += operation.montantNetServi;
    totals.totalTaxeAdditionnelle += operation.taxeAdditionnelle?.montant ?? 0;
  }
  return totals;
}

// The settings a declaration starts from: by the supplier's residency.
export function defaultWithholdingConfig(fournisseur?: Record<string, unknown>): WithholdingConfig {
  const nonResident = fournisseur !== undefined && normalizeResidentFlag(fournisseur.is_resident) === 0;
  return nonResident
    ? { code: "RS9_000001", tauxRS: 25, cnpc: 0, pCharge: 0, acteDepot: 0, retenueTVA: "RSTVA100" }
    : { code: "RS7_000001", tauxRS: 1.5, cnpc: 0, pCharge: 0, acteDepot: 0, retenueTVA: "none" };
}
