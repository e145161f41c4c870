// Expenses: one payment of money out of the business (manual expenses, supplier invoice payments,
// credit-note refunds, salaries), written together with its treasury effect: a cash debit, a bank
// debit, or an outgoing cheque or bill that the bank debits when it is cleared. Each write runs
// in one transaction, so no expense exists without its effect.
import type { depenses } from "../../data/records";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import type { ListSource } from "../../data/listQuery";
import { exceeds, formatAmount, requirePositiveAmount, roundMoney, toMillimes } from "../../data/money";
import { computeInvoiceStatus } from "../../data/invoiceStatus";
import { insertBankMovement, insertCaisseMovement } from "../cash/movements";
import { creditNoteHooks } from "../creditNoteHooks";
import { createOutgoingInstrument } from "../instruments/instruments";
import { failureText } from "../../host/failureText";
import { periodLabelListSource, type PeriodLabelFigures, type PeriodLabelFilter } from "../periodLabelFilter";
import { optionalId } from "../values";
import { touchExpenseLabel } from "./expenseLabels";
import { supplierInvoiceRest } from "./supplierInvoiceRest";

export type DepenseCompte = "caisse" | "banque";
export type DepenseKind = "salaire" | "reg_facture_fournisseur" | "remboursement_fa";

export const depenseKindLabels: [DepenseKind, string][] = [
  ["salaire", "Paiement salaire"],
  ["reg_facture_fournisseur", "Règlement facture fournisseur"],
  ["remboursement_fa", "Remboursement FA"],
];

export const depenseCompteLabels: Record<string, string> = { caisse: "Caisse", banque: "Banque" };

export const depensePaymentTypeLabels: Record<string, string> = {
  cash: "Espèces",
  especes: "Espèces",
  transfer: "Virement",
  virement: "Virement",
  check: "Chèque",
  cheque: "Chèque",
  traite: "Traite",
  carte: "Carte",
  prelevement: "Prélèvement",
  autre: "Autre",
};

export function depenseCompteLabel(compte: string | null | undefined): string {
  return depenseCompteLabels[compte ?? ""] ?? compte ?? "";
}

export function depensePaymentTypeLabel(method: string | null | undefined): string {
  return depensePaymentTypeLabels[method ?? ""] ?? method ?? "";
}

// The cash and transfer classes match exactly; the instrument class ignores letter case.
export function isCashMethod(method: string | null | undefined): boolean {
  return method === "cash" || method === "especes";
}

export function isTransferMethod(method: string | null | undefined): boolean {
  return method === "transfer" || method === "virement";
}

export function isInstrumentMethod(method: string | null | undefined): boolean {
  const lower = (method ?? "").toLowerCase();
  return lower === "check" || lower === "cheque" || lower === "traite";
}

export function expenseAccountForMethod(method: string | null | undefined): DepenseCompte {
  return isCashMethod(method) ? "caisse" : "banque";
}

export interface ExpenseInput {
  date: string;
  compte?: string | null; // ignored: the account follows from the method
  libelle: string;
  partie_prenante?: string | null;
  objet?: string | null;
  montant_ttc: number;
  valeur_tva: number;
  banque?: string | null;
  type_reglement: string;
  ccb_num?: string | null;
  reference?: string | null;
  echeance?: string | null;
  type_depense?: string | null;
  bank_account_id?: number | null;
  reglement_id?: number | null;
  supplier_invoice_id?: number | null;
}

export interface ExpenseOptions {
  registerLibelle?: boolean;
  outgoingInstrumentInvoiceNumber?: string | null;
}

export interface ExpenseUpdateInput {
  id: number;
  date: string;
  montant_ttc: number;
  // Absent leaves the stored value; present (a text or null) replaces it.
  echeance?: string | null;
  reference?: string | null;
}

export interface ExpenseListRow extends depenses {
  si_doc: string | null;
  fournisseur_nom: string | null;
  bank_account_name: string | null;
  bank_name_label: string | null;
  bank_account_number: string | null;
}

export type ExpenseListFilter = PeriodLabelFilter;

export interface ExpenseExportFilter {
  dateFrom: string;
  dateTo: string;
  systemLibelles?: DepenseKind[];
  manualLibelles?: string[];
}

export interface ExpenseDisplayFields {
  libelle?: string | null;
  partie_prenante?: string | null;
  type_depense?: string | null;
  si_doc?: string | null;
  fournisseur_nom?: string | null;
}

const given = <T>(value: T | undefined): T | null => (value === undefined ? null : value);

const AMOUNT_REFUSAL = "Le montant doit être positif.";

// The VAT of an expense to three decimals: absent or empty is 0, a negative or unreadable value is
// refused.
function vatAmount(value: unknown): number {
  const vat = value === null || value === undefined || value === "" ? 0 : Number(value);
  if (!Number.isFinite(vat) || toMillimes(vat) < 0) throw new Error("La valeur de TVA doit être un nombre positif ou nul.");
  return roundMoney(vat);
}

// Writes the expense with its treasury effect. Amounts are rounded and checked here; a transfer
// needs the account it is paid from.
export async function createExpense(
  input: ExpenseInput,
  options: ExpenseOptions = {},
  executor: Executor = getDatabase(),
): Promise<number> {
  const amount = requirePositiveAmount(input.montant_ttc, AMOUNT_REFUSAL);
  const vat = vatAmount(input.valeur_tva);
  const bankAccountId = optionalId(input.bank_account_id);
  if (isTransferMethod(input.type_reglement) && bankAccountId === null) {
    throw new Error("Le compte bancaire est obligatoire pour un virement.");
  }
  return executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO depenses
         (date, compte, libelle, partie_prenante, objet, montant_ttc, valeur_tva, banque, type_reglement, ccb_num,
          reference, echeance, type_depense, bank_account_id, reglement_id)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        input.date,
        expenseAccountForMethod(input.type_reglement),
        input.libelle,
        given(input.partie_prenante),
        given(input.objet),
        amount,
        vat,
        given(input.banque),
        input.type_reglement,
        given(input.ccb_num),
        given(input.reference),
        given(input.echeance),
        given(input.type_depense),
        bankAccountId,
        given(input.reglement_id),
      ],
    );
    const id = inserted.lastInsertId;
    const supplierInvoiceId = given(input.supplier_invoice_id);
    if (supplierInvoiceId !== null) {
      try {
        // Its own savepoint: a file without the column keeps the rest of the expense.
        await tx.transaction((inner) =>
          inner.execute("UPDATE depenses SET supplier_invoice_id = ? WHERE id = ?", [supplierInvoiceId, id]),
        );
      } catch (error) {
        if (!/no such column/i.test(failureText(error))) throw error;
      }
    }

    const debit = { date: input.date, amount, movement_type: "debit", source: "depense", depense_id: id } as const;
    if (isCashMethod(input.type_reglement)) {
      await insertCaisseMovement(debit, tx);
    } else if (isTransferMethod(input.type_reglement) && bankAccountId !== null) {
      await insertBankMovement(bankAccountId, { ...debit, reference: given(input.reference) }, tx);
    } else if (isInstrumentMethod(input.type_reglement) && bankAccountId !== null) {
      await createOutgoingInstrument(
        {
          depense_id: id,
          type: input.type_reglement.toLowerCase() === "traite" ? "traite" : "check",
          reference: input.reference ?? "",
          display_label: input.libelle,
          amount,
          payment_date: input.date,
          due_date: input.echeance || input.date,
          bank: given(input.banque),
          ccb: given(input.ccb_num),
          invoice_number: options.outgoingInstrumentInvoiceNumber ?? null,
          bank_account_id: bankAccountId,
        },
        tx,
      );
    }

    if (options.registerLibelle !== false && input.type_depense !== "salaire" && supplierInvoiceId === null) {
      await touchExpenseLabel(input.libelle, tx);
    }
    return id;
  });
}

// The paid amount of the supplier invoice an expense paid, moved by `delta`; its status follows.
interface SupplierInvoicePaidState {
  total: number;
  paid: number;
  status: string | null;
}

async function readSupplierInvoice(id: number, executor: Executor): Promise<SupplierInvoicePaidState | null> {
  const [row] = await executor.select<{ total_amount: number; paid_amount: number | null; status: string | null }>(
    "SELECT total_amount, paid_amount, status FROM supplier_invoices WHERE id = ?",
    [id],
  );
  if (!row) return null;
  return { total: Number(row.total_amount) || 0, paid: Number(row.paid_amount ?? 0) || 0, status: row.status };
}

async function writeSupplierInvoicePaid(id: number, state: SupplierInvoicePaidState, paid: number, executor: Executor) {
  await executor.execute("UPDATE supplier_invoices SET paid_amount = ?, status = ? WHERE id = ?", [
    paid,
    computeInvoiceStatus(state.total, paid, state.status),
    id,
  ]);
}

export async function updateExpense(input: ExpenseUpdateInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = requirePositiveAmount(input.montant_ttc, AMOUNT_REFUSAL);
  if (!input.date) throw new Error("La date est obligatoire.");
  const date = input.date;
  const hasReference = Object.prototype.hasOwnProperty.call(input, "reference") && input.reference !== undefined;
  const hasEcheance = Object.prototype.hasOwnProperty.call(input, "echeance") && input.echeance !== undefined;
  const reference = hasReference ? (input.reference ?? null) : null;
  const echeance = hasEcheance ? (input.echeance ?? null) : null;

  await executor.transaction(async (tx) => {
    const [expense] = await tx.select<{ montant_ttc: number | null; supplier_invoice_id: number | null }>(
      "SELECT montant_ttc, supplier_invoice_id FROM depenses WHERE id = ?",
      [input.id],
    );
    if (!expense) throw new Error("Dépense introuvable.");
    const oldAmount = roundMoney(expense.montant_ttc);

    if (expense.supplier_invoice_id !== null && expense.supplier_invoice_id !== undefined) {
      const invoice = await readSupplierInvoice(expense.supplier_invoice_id, tx);
      if (invoice) {
        const newPaid = roundMoney(invoice.paid - oldAmount + amount);
        if (exceeds(0, newPaid)) throw new Error("Montant payé négatif après modification.");
        if (exceeds(newPaid, invoice.total)) {
          // What this expense may still reach: the invoice's rest with its own amount counted back.
          const rest = supplierInvoiceRest({ total_amount: invoice.total, paid_amount: roundMoney(invoice.paid - oldAmount) });
          throw new Error(`Montant trop élevé : reste à payer ${formatAmount(rest)}.`);
        }
        await writeSupplierInvoicePaid(expense.supplier_invoice_id, invoice, Math.max(0, newPaid), tx);
      }
    }
    await creditNoteHooks().updateCreditNoteRefundsForExpense(input.id, amount, date, tx);

    await tx.execute("UPDATE caisse_movements SET amount = ?, date = ? WHERE depense_id = ?", [amount, date, input.id]);
    if (hasReference) {
      await tx.execute("UPDATE bank_account_movements SET amount = ?, date = ?, reference = ? WHERE depense_id = ?", [
        amount,
        date,
        reference,
        input.id,
      ]);
    } else {
      await tx.execute("UPDATE bank_account_movements SET amount = ?, date = ? WHERE depense_id = ?", [amount, date, input.id]);
    }
    // A present but null reference or due date keeps the instrument's own (its columns are required).
    for (const status of ["en_banque", "encaisse"]) {
      await tx.execute(
        `UPDATE portefeuille_items SET amount = ?, reference = COALESCE(?, reference), due_date = COALESCE(?, due_date)
         WHERE depense_id = ? AND status = ?`,
        [amount, reference, echeance, input.id, status],
      );
    }
    const sets = ["montant_ttc = ?", "date = ?"];
    const params: unknown[] = [amount, date];
    if (hasEcheance) {
      sets.push("echeance = ?");
      params.push(echeance);
    }
    if (hasReference) {
      sets.push("reference = ?");
      params.push(reference);
    }
    await tx.execute(`UPDATE depenses SET ${sets.join(", ")} WHERE id = ?`, [...params, input.id]);
  });
}

// Removes an expense with its refunds, movements and outgoing instrument, and gives its supplier
// invoice the amount back. A missing expense deletes nothing.
export async function deleteExpense(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [expense] = await tx.select<{ montant_ttc: number | null; supplier_invoice_id: number | null }>(
      "SELECT montant_ttc, supplier_invoice_id FROM depenses WHERE id = ?",
      [id],
    );
    if (expense && expense.supplier_invoice_id !== null && expense.supplier_invoice_id !== undefined) {
      const invoice = await readSupplierInvoice(expense.supplier_invoice_id, tx);
      if (invoice) {
        const paid = Math.max(0, roundMoney(invoice.paid - roundMoney(expense.montant_ttc)));
        await writeSupplierInvoicePaid(expense.supplier_invoice_id, invoice, paid, tx);
      }
    }
    await creditNoteHooks().removeCreditNoteRefundsForExpense(id, tx);
    await tx.execute("DELETE FROM caisse_movements WHERE depense_id = ?", [id]);
    await tx.execute("DELETE FROM bank_account_movements WHERE depense_id = ?", [id]);
    await tx.execute("DELETE FROM portefeuille_items WHERE depense_id = ?", [id]);
    await tx.execute("DELETE FROM depenses WHERE id = ?", [id]);
  });
}

const LIST_SELECT = `SELECT d.*, si.document_number AS si_doc, f.societe AS fournisseur_nom,
    ba.account_name AS bank_account_name, ba.bank_name AS bank_name_label, ba.account_number AS bank_account_number
  FROM depenses d
  LEFT JOIN supplier_invoices si ON si.id = d.supplier_invoice_id
  LEFT JOIN fournisseurs f ON f.id = si.fournisseur_id
  LEFT JOIN bank_accounts ba ON ba.id = d.bank_account_id`;

const NEWEST_FIRST = "ORDER BY d.date DESC, d.id DESC";

// The expenses page's list: newest first, by period and label, with the total of their amounts.
export function listExpenses(filter: ExpenseListFilter = {}, executor: Executor = getDatabase()): ListSource<ExpenseListRow, PeriodLabelFigures> {
  return periodLabelListSource<ExpenseListRow>(
    LIST_SELECT,
    "montant_ttc",
    ["length(si_doc)", "length(COALESCE(fournisseur_nom, partie_prenante))"],
    filter,
    executor,
  );
}

const KIND_TESTS: Record<DepenseKind, string> = {
  salaire: "d.type_depense = 'salaire'",
  reg_facture_fournisseur: "d.supplier_invoice_id IS NOT NULL",
  remboursement_fa: "d.id IN (SELECT depense_id FROM credit_note_refunds WHERE depense_id IS NOT NULL)",
};

export function listExpensesForExport(filter: ExpenseExportFilter, executor: Executor = getDatabase()): Promise<ExpenseListRow[]> {
  const params: unknown[] = [filter.dateFrom, filter.dateTo];
  const tests: string[] = [];
  for (const kind of filter.systemLibelles ?? []) {
    if (KIND_TESTS[kind]) tests.push(KIND_TESTS[kind]);
  }
  for (const label of (filter.manualLibelles ?? []).map((l) => l.trim()).filter(Boolean)) {
    // A label choice stands for all its spellings that differ in the case of A to Z only.
    tests.push("TRIM(d.libelle) = ? COLLATE NOCASE");
    params.push(label);
  }
  const chosen = tests.length ? ` AND (${tests.join(" OR ")})` : "";
  return executor.select<ExpenseListRow>(
    `${LIST_SELECT} WHERE DATE(d.date) >= DATE(?) AND DATE(d.date) <= DATE(?)${chosen} ${NEWEST_FIRST}`,
    params,
  );
}

// The display fields of a listed expense, as the page and the workbook read them.
export function expenseDisplayFieldsOf(row: ExpenseListRow): ExpenseDisplayFields {
  return {
    libelle: row.libelle ?? "",
    partie_prenante: (row.partie_prenante ?? "").trim() || null,
    type_depense: row.type_depense ?? null,
    si_doc: row.si_doc ?? null,
    fournisseur_nom: row.fournisseur_nom ?? null,
  };
}

export function expenseDisplayLabel(fields: ExpenseDisplayFields): string {
  const supplierDoc = (fields.si_doc ?? "").trim();
  if (supplierDoc) return `Règ. facture fournisseur N° ${supplierDoc}`;
  if ((fields.type_depense ?? "").trim() === "salaire") return "Paiement salaire";
  return (fields.libelle ?? "").trim() || "Dépense";
}

export function expenseCounterparty(fields: ExpenseDisplayFields): string {
  return (fields.fournisseur_nom ?? "").trim() || (fields.partie_prenante ?? "").trim() || "—";
}
