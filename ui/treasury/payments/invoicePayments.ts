// Customer invoice payments: the paid total and status of an invoice, recomputed from its payment
// rows, and the booking of one payment into the cash box, a bank account or the portfolio.
import type { Executor } from "../../data/database";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { insertBankMovement, insertCaisseMovement } from "../cash/movements";
import { optionalId, optionalText } from "../values";
import { countsForInvoiceSql } from "./conditions";

export type IncomingPaymentMethod = "cash" | "check" | "transfer" | "traite";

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

export type ReglementDestination = "caisse" | "bank" | "portefeuille";

export function destinationForMethod(method: string): ReglementDestination {
  if (method === "cash") return "caisse";
  if (method === "transfer") return "bank";
  return "portefeuille";
}

// Sum of the invoice's counting payments, advances themselves left out (their applications,
// credit-note applications and settlements of unpaid instruments are included).
export async function computeInvoicePaidTotal(invoiceId: number, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ total: number | null }>(
    `SELECT COALESCE(SUM(amount), 0) AS total FROM reglements
     WHERE invoice_id = ? AND ${countsForInvoiceSql} AND type != 'avance'`,
    [invoiceId],
  );
  return roundMoney(row?.total ?? 0);
}

// Sets the invoice's paid amount and status from its payment rows; an unknown id changes nothing.
export async function refreshInvoicePaidTotals(invoiceId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const paid = await computeInvoicePaidTotal(invoiceId, tx);
    await tx.execute(
      `UPDATE invoices SET paid_amount = ?,
         status = CASE WHEN ? >= total_amount THEN 'paid' WHEN ? > 0 THEN 'partially_paid' ELSE 'unpaid' END
       WHERE id = ?`,
      [paid, paid, paid, invoiceId],
    );
  });
}

// Books one payment. The caller has validated it (amount, date, the method's fields); a cheque or
// bill goes to the portfolio and moves no money until it is cashed.
export async function recordInvoicePayment(input: InvoicePaymentInput, executor: Executor = getDatabase()): Promise<void> {
  const destination = destinationForMethod(input.paymentMethod);
  const reference = optionalText(input.reference);
  const bank = optionalText(input.bank);
  const ccb = optionalText(input.ccb);
  const dueDate = optionalText(input.dueDate);
  const bankAccountId = optionalId(input.bankAccountDestinationId);
  await executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, invoice_id, type, amount, date, payment_method, reference, bank, ccb, due_date,
          bank_account_destination_id, destination, portefeuille_status, client_name_snapshot, invoice_suffix)
       VALUES (?, ?, 'reglement_facture', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        input.clientId,
        input.invoiceId,
        input.amount,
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
    const reglementId = inserted.lastInsertId;
    const booking = { date: input.date, amount: input.amount, movement_type: "credit", source: "reglement_facture" } as const;
    if (input.paymentMethod === "cash") {
      await insertCaisseMovement({ ...booking, reglement_id: reglementId }, tx);
    } else if (input.paymentMethod === "transfer") {
      await insertBankMovement(bankAccountId as number, { ...booking, reglement_id: reglementId, reference }, tx);
    } else {
      await tx.execute(
        `INSERT INTO portefeuille_items
           (reglement_id, type, reference, client_name, amount, payment_date, due_date, bank, ccb,
            invoice_id, invoice_number, status)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'en_portefeuille')`,
        [
          reglementId,
          input.paymentMethod,
          reference ?? "",
          input.clientName,
          input.amount,
          input.date,
          dueDate ?? input.date,
          bank,
          ccb,
          input.invoiceId,
          input.invoiceNumber,
        ],
      );
    }
    await refreshInvoicePaidTotals(input.invoiceId, tx);
  });
}
