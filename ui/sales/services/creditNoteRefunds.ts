// The two ways a credit note's value is consumed: a refund, which pays money back to the client as
// an expense, and an application ("attache") to another open invoice of the same client, which
// moves no money. Also the hooks through which expense edits and deletions keep refunds in step.
import type { Executor } from "../../data/database";
import { clientDisplayNameOf } from "../../data/clientName";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { amountLeft, exceeds, requirePositiveAmount, roundMoney } from "../../data/money";
import { registerCreditNoteHooks } from "../../treasury/creditNoteHooks";
import { createExpense } from "../../treasury/expenses/expenses";
import { paidOnInvoiceOf } from "../../treasury/payments/conditions";
import { computeInvoicePaidTotal, refreshInvoicePaidTotals } from "../../treasury/payments/invoicePayments";
import { failureText } from "../../host/failureText";
import { refreshCreditNoteStatus } from "./creditNotes";
import { computeCreditNoteStatus, creditNoteTotal } from "./creditNoteStatus";
import { joinIdenticalCall } from "./identicalCalls";

export type RefundMethod = "cash" | "check" | "transfer" | "traite";

export interface RefundCreditNoteInput {
  creditNoteId: number;
  amount: number;
  date: string;
  paymentMethod: RefundMethod;
  reference?: string | null;
  ccb?: string | null;
  dueDate?: string | null;
  bankAccountId?: number | null;
}

export interface AttachCreditNoteInput {
  creditNoteId: number;
  targetInvoiceId: number;
  amount: number;
  date: string;
}

export interface OpenInvoiceRecord {
  id: number;
  document_number: string;
  date: string;
  total_amount: number;
  paid_amount: number;
  reste: number;
}

interface StoredCreditNote {
  id: number;
  document_number: string;
  client_id: number;
  amount: number | null;
  total_amount: number | null;
  used_amount: number | null;
  refunded_amount: number | null;
}

interface StoredRefund {
  id: number;
  credit_note_id: number;
  amount: number;
}

const blank = (text: string | null | undefined) => (text ?? "").trim() === "";
const orNull = (text: string | null | undefined) => (blank(text) ? null : (text as string));
const isNoSuchColumn = (error: unknown) => /no such column/i.test(failureText(error));

async function readCreditNote(id: number, executor: Executor): Promise<StoredCreditNote | undefined> {
  const [note] = await executor.select<StoredCreditNote>(
    "SELECT id, document_number, client_id, amount, total_amount, used_amount, refunded_amount FROM credit_notes WHERE id = ?",
    [id],
  );
  return note;
}

// Available value from the stored columns.
function availableOf(note: StoredCreditNote): number {
  return roundMoney(creditNoteTotal(note) - roundMoney(note.used_amount) - roundMoney(note.refunded_amount));
}

// Refunds part of a credit note. The refund row, its expense with the money leaving the cash box
// or the bank, the link between them and the raised refunded amount are written in one
// transaction: a failure anywhere leaves the credit note's value available and no money gone. The
// same refund asked twice at once (a double click) is made once.
export function refundCreditNote(input: RefundCreditNoteInput, executor: Executor = getDatabase()): Promise<void> {
  return joinIdenticalCall(executor, "refundCreditNote", [input], () => storeRefund(input, executor));
}

async function storeRefund(input: RefundCreditNoteInput, executor: Executor): Promise<void> {
  const amount = requirePositiveAmount(input.amount, "Montant de remboursement invalide.");

  await executor.transaction(async (tx) => {
    const note = await readCreditNote(input.creditNoteId, tx);
    if (!note) throw new Error("Avoir introuvable.");
    const available = availableOf(note);
    if (exceeds(amount, available)) {
      throw new Error(`Montant trop élevé : disponible ${available.toFixed(3)} TND.`);
    }
    const method = input.paymentMethod;
    const isCash = method === "cash";
    if (!isCash) {
      const missing =
        !input.bankAccountId ||
        blank(input.reference) ||
        blank(input.dueDate) ||
        ((method === "transfer" || method === "traite") && blank(input.ccb));
      if (missing) {
        throw new Error(
          method === "check"
            ? "Pour ce mode de paiement, le compte bancaire, la référence et l'échéance sont obligatoires."
            : "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires.",
        );
      }
    }

    const [client] = await tx.select<{ societe: string | null; nom: string | null }>(
      "SELECT societe, nom FROM clients WHERE id = ?",
      [note.client_id],
    );
    const clientName = clientDisplayNameOf(client?.societe, client?.nom);
    let bankName: string | null = null;
    if (!isCash && input.bankAccountId) {
      const [account] = await tx.select<{ bank_name: string | null }>("SELECT bank_name FROM bank_accounts WHERE id = ?", [
        input.bankAccountId,
      ]);
      bankName = account?.bank_name ?? null;
    }
    const payment = isCash
      ? { reference: null, ccb: null, dueDate: null, bankAccountId: null }
      : {
          reference: orNull(input.reference),
          ccb: orNull(input.ccb),
          dueDate: orNull(input.dueDate),
          bankAccountId: input.bankAccountId ?? null,
        };

    const refund = await tx.execute(
      `INSERT INTO credit_note_refunds (credit_note_id, amount, date, payment_method, reference, bank, ccb, due_date, bank_account_id, notes)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)`,
      [note.id, amount, input.date, method, payment.reference, bankName, payment.ccb, payment.dueDate, payment.bankAccountId],
    );
    const expenseId = await createExpense(
      {
        date: input.date,
        libelle: `remboursement ${note.document_number}`,
        partie_prenante: clientName,
        montant_ttc: amount,
        valeur_tva: 0,
        type_reglement: method,
        ...(isCash
          ? {}
          : {
              banque: bankName,
              ccb_num: payment.ccb,
              reference: payment.reference,
              echeance: payment.dueDate,
              bank_account_id: payment.bankAccountId,
            }),
      },
      { registerLibelle: false },
      tx,
    );
    try {
      // Its own savepoint: an older file without the column keeps the rest of the refund.
      await tx.transaction((inner) =>
        inner.execute("UPDATE credit_note_refunds SET depense_id = ? WHERE id = ?", [expenseId, refund.lastInsertId]),
      );
    } catch (error) {
      if (!isNoSuchColumn(error)) throw error;
    }
    const refunded = roundMoney(roundMoney(note.refunded_amount) + amount);
    await tx.execute("UPDATE credit_notes SET refunded_amount = ?, status = ? WHERE id = ?", [
      refunded,
      computeCreditNoteStatus(creditNoteTotal(note), note.used_amount, refunded),
      note.id,
    ]);
  });
}

// Rest to pay of an invoice: its total less what is paid on it.
async function invoiceRest(invoiceId: number, total: number, executor: Executor): Promise<{ paid: number; rest: number }> {
  const paid = await computeInvoicePaidTotal(invoiceId, executor);
  return { paid, rest: amountLeft(total, paid) };
}

// The client's invoices with more than one millime left to pay, newest first. One query for all
// of them: the counting payments are summed once per invoice in the same statement.
export async function listOpenInvoicesForClient(clientId: number, executor: Executor = getDatabase()): Promise<OpenInvoiceRecord[]> {
  const invoices = await executor.select<{ id: number; document_number: string; date: string; total_amount: number; paid: number | null }>(
    `SELECT i.id, i.document_number, i.date, i.total_amount, paid.amount AS paid
     FROM invoices i
     LEFT JOIN (SELECT invoice_id, SUM(amount) AS amount FROM reglements
                WHERE invoice_id IN (SELECT id FROM invoices WHERE client_id = ?) AND ${paidOnInvoiceOf()}
                GROUP BY invoice_id) paid ON paid.invoice_id = i.id
     WHERE i.client_id = ? ORDER BY i.created_at DESC, i.id DESC`,
    [clientId, clientId],
  );
  const open: OpenInvoiceRecord[] = [];
  for (const invoice of invoices) {
    // The same figures as `invoiceRest`, which the attachment checks.
    const total = roundMoney(invoice.total_amount);
    const paid = roundMoney(invoice.paid ?? 0);
    const rest = amountLeft(total, paid);
    if (exceeds(rest, 0)) {
      open.push({ id: invoice.id, document_number: invoice.document_number, date: invoice.date, total_amount: total, paid_amount: paid, reste: rest });
    }
  }
  return open;
}

// Uses part of a credit note as a payment of an open invoice of the same client; the same
// application asked twice at once (a double click) is made once.
export function attachCreditNoteToInvoice(input: AttachCreditNoteInput, executor: Executor = getDatabase()): Promise<void> {
  return joinIdenticalCall(executor, "attachCreditNoteToInvoice", [input], () => storeApplication(input, executor));
}

async function storeApplication(input: AttachCreditNoteInput, executor: Executor): Promise<void> {
  const amount = requirePositiveAmount(input.amount, "Montant à attacher invalide.");

  await executor.transaction(async (tx) => {
    const note = await readCreditNote(input.creditNoteId, tx);
    if (!note) throw new Error("Avoir introuvable.");
    const [invoice] = await tx.select<{ id: number; document_number: string; client_id: number; total_amount: number }>(
      "SELECT id, document_number, client_id, total_amount FROM invoices WHERE id = ?",
      [input.targetInvoiceId],
    );
    if (!invoice) throw new Error("Facture cible introuvable.");
    if (Number(invoice.client_id) !== Number(note.client_id)) {
      throw new Error("L'avoir ne peut être attaché qu'à une facture du même client.");
    }
    const available = availableOf(note);
    if (exceeds(amount, available)) {
      throw new Error(`Montant trop élevé : disponible ${available.toFixed(3)} TND.`);
    }
    const { rest } = await invoiceRest(invoice.id, roundMoney(invoice.total_amount), tx);
    if (!exceeds(rest, 0)) throw new Error("La facture cible est déjà entièrement payée.");
    if (exceeds(amount, rest)) {
      throw new Error(`Montant supérieur au reste à payer (${rest.toFixed(3)} TND).`);
    }

    await tx.execute(
      `INSERT INTO reglements (type, payment_method, client_id, invoice_id, amount, date, destination, client_name_snapshot,
         invoice_suffix, credit_note_id, notes)
       VALUES ('reglement_facture', 'avoir', ?, ?, ?, ?, NULL, NULL, ?, ?, ?)`,
      [
        note.client_id,
        invoice.id,
        amount,
        input.date,
        normalizeDocumentNumber(invoice.document_number),
        note.id,
        `Crédit avoir ${note.document_number}`,
      ],
    );
    await refreshInvoicePaidTotals(invoice.id, tx);
    await refreshCreditNoteStatus(note.id, tx);
  });
}

// The refunds an expense pays out; none on an older file without the link column.
async function refundsOfExpense(expenseId: number, executor: Executor): Promise<StoredRefund[] | null> {
  try {
    return await executor.transaction((inner) =>
      inner.select<StoredRefund>("SELECT id, credit_note_id, amount FROM credit_note_refunds WHERE depense_id = ? ORDER BY id", [
        expenseId,
      ]),
    );
  } catch (error) {
    if (isNoSuchColumn(error)) return null;
    throw error;
  }
}

// Called by the expense deletion before it removes the expense: each refund it paid is removed and
// its credit note's refunded amount lowered.
export async function removeCreditNoteRefundsForExpense(expenseId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const refunds = await refundsOfExpense(expenseId, tx);
    if (!refunds) return;
    for (const refund of refunds) {
      const note = await readCreditNote(refund.credit_note_id, tx);
      if (note) {
        const refunded = Math.max(0, roundMoney(roundMoney(note.refunded_amount) - roundMoney(refund.amount)));
        await tx.execute("UPDATE credit_notes SET refunded_amount = ?, status = ? WHERE id = ?", [
          refunded,
          computeCreditNoteStatus(creditNoteTotal(note), note.used_amount, refunded),
          note.id,
        ]);
      }
      await tx.execute("DELETE FROM credit_note_refunds WHERE id = ?", [refund.id]);
    }
  });
}

// Called by the expense edit before it rewrites the expense: each refund it paid takes the new
// amount and date, within what its credit note still allows.
export async function updateCreditNoteRefundsForExpense(
  expenseId: number,
  newAmount: number,
  newDate: string,
  executor: Executor = getDatabase(),
): Promise<void> {
  await executor.transaction(async (tx) => {
    const refunds = await refundsOfExpense(expenseId, tx);
    if (!refunds) return;
    const amount = roundMoney(newAmount);
    for (const refund of refunds) {
      const note = await readCreditNote(refund.credit_note_id, tx);
      if (note) {
        const total = creditNoteTotal(note);
        const used = roundMoney(note.used_amount);
        const othersRefunded = roundMoney(roundMoney(note.refunded_amount) - roundMoney(refund.amount));
        const refunded = roundMoney(othersRefunded + amount);
        if (exceeds(0, refunded)) throw new Error("Montant remboursé négatif après modification.");
        if (exceeds(refunded, roundMoney(total - used))) {
          const allowed = roundMoney(total - used - othersRefunded);
          throw new Error(`Montant trop élevé : disponible ${allowed.toFixed(3)} TND.`);
        }
        const stored = Math.max(0, refunded);
        await tx.execute("UPDATE credit_notes SET refunded_amount = ?, status = ? WHERE id = ?", [
          stored,
          computeCreditNoteStatus(total, used, stored),
          note.id,
        ]);
      }
      await tx.execute("UPDATE credit_note_refunds SET amount = ?, date = ? WHERE id = ?", [amount, newDate, refund.id]);
    }
  });
}

// Expense edits and deletions, and payment changes that name a credit note, reach these services
// through the treasury's call points; the application's start installs them.
export function installCreditNoteHooks(): void {
  registerCreditNoteHooks({
    refreshCreditNoteStatus,
    removeCreditNoteRefundsForExpense,
    updateCreditNoteRefundsForExpense,
  });
}
