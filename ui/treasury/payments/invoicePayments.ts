// Customer invoice payments: the paid total and status of an invoice, recomputed from its payment
// rows, and the booking of one payment into the cash box, a bank account or the portfolio.
import type { Executor } from "../../data/database";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { amountLeft, exceeds, requirePositiveAmount, roundMoney, toMillimes } from "../../data/money";
import { computeInvoiceStatus } from "../../data/invoiceStatus";
import { optionalId, optionalText } from "../values";
import { paidOnInvoiceOf } from "./conditions";
import { bookIncomingPayment, destinationForMethod, requireTransferAccount, type IncomingPaymentMethod } from "./incomingPayments";

export interface InvoicePaymentInput {
  invoiceId: number;
  clientId: number;
  clientName: string;
  invoiceNumber: string;
  amount: number;
  date: string;
  paymentMethod: IncomingPaymentMethod;
  reference?: string | null;
  bank?: string | null;
  dueDate?: string | null;
  ccb?: string | null;
  bankAccountDestinationId?: number | null;
}

// Sum of the invoice's counting payments, advances themselves left out (their applications,
// credit-note applications and settlements of unpaid instruments are included).
export async function computeInvoicePaidTotal(invoiceId: number, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ total: number | null }>(
    `SELECT COALESCE(SUM(amount), 0) AS total FROM reglements WHERE invoice_id = ? AND ${paidOnInvoiceOf()}`,
    [invoiceId],
  );
  return roundMoney(row?.total ?? 0);
}

// Sets the invoice's paid amount and status from its payment rows; an unknown id changes nothing.
export async function refreshInvoicePaidTotals(invoiceId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{ total_amount: number; status: string | null }>(
      "SELECT total_amount, status FROM invoices WHERE id = ?",
      [invoiceId],
    );
    if (!invoice) return;
    const paid = await computeInvoicePaidTotal(invoiceId, tx);
    const status = computeInvoiceStatus(invoice.total_amount, paid, invoice.status);
    await tx.execute("UPDATE invoices SET paid_amount = ?, status = ? WHERE id = ?", [paid, status, invoiceId]);
  });
}

// The cap of every amount that pays an invoice: at most the rest due, within the tolerance.
export function refuseAboveRestDue(amount: number, rest: number): void {
  if (exceeds(amount, rest)) throw new Error(`Montant trop élevé : reste à payer ${Math.max(0, rest).toFixed(3)} TND.`);
}

// The cap of a change to a payment, `rest` being what is left to pay without it: only what the
// change adds is held within the rest due, so a payment saved unchanged, or lowered, is never
// refused (an invoice whose total fell, or a bounced cheque waiting for its settlement, may leave
// less than its stored amount to pay).
export function refuseRaiseAboveRestDue(amount: number, stored: number, rest: number): void {
  if (toMillimes(amount) > toMillimes(stored)) refuseAboveRestDue(amount, rest);
}

// Books one payment: a cheque or bill goes to the portfolio and moves no money until it is cashed.
// The amount is rounded and checked here, and kept within the rest due read inside the
// transaction, so a payment sent twice cannot pay the invoice twice.
export async function recordInvoicePayment(input: InvoicePaymentInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = requirePositiveAmount(input.amount, "Le montant doit être positif.");
  const destination = destinationForMethod(input.paymentMethod);
  const reference = optionalText(input.reference);
  const bank = optionalText(input.bank);
  const ccb = optionalText(input.ccb);
  const dueDate = optionalText(input.dueDate);
  const bankAccountId = optionalId(input.bankAccountDestinationId);
  requireTransferAccount(input.paymentMethod, bankAccountId);
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{ total_amount: number }>("SELECT total_amount FROM invoices WHERE id = ?", [
      input.invoiceId,
    ]);
    if (!invoice) throw new Error("Facture client introuvable.");
    refuseAboveRestDue(amount, amountLeft(invoice.total_amount, await computeInvoicePaidTotal(input.invoiceId, tx)));
    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, invoice_id, type, amount, date, payment_method, reference, bank, ccb, due_date,
          bank_account_destination_id, destination, portefeuille_status, client_name_snapshot, invoice_suffix)
       VALUES (?, ?, 'reglement_facture', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        input.clientId,
        input.invoiceId,
        amount,
        input.date,
        input.paymentMethod,
        reference,
        bank,
        ccb,
        dueDate,
        bankAccountId,
        destination,
        destination === "portefeuille" ? "en_portefeuille" : null,
        input.clientName,
        normalizeDocumentNumber(input.invoiceNumber),
      ],
    );
    await bookIncomingPayment(
      {
        reglementId: inserted.lastInsertId,
        source: "reglement_facture",
        method: input.paymentMethod,
        date: input.date,
        amount,
        reference,
        bankAccountId,
        instrument: {
          reference: reference ?? "",
          clientName: input.clientName,
          dueDate: dueDate ?? input.date,
          bank,
          ccb,
          invoiceId: input.invoiceId,
          invoiceNumber: input.invoiceNumber,
        },
      },
      tx,
    );
    await refreshInvoicePaidTotals(input.invoiceId, tx);
  });
}
