// Writers of the documents and payments the report tests start from, on the treasury's real host
// (tables emptied before each test): invoices as plain rows, payments, advances and instruments
// through the treasury services.
import { db } from "../../../treasury/testing/fixture";
import { depositInstrumentToBank, markInstrumentUnpaid } from "../../../treasury/instruments/instruments";
import { recordInvoicePayment } from "../../../treasury/payments/invoicePayments";
import type { IncomingPaymentMethod } from "../../../treasury/payments/incomingPayments";

export { db };

let invoiceCounter = 0;

export async function addDatedInvoice(clientId: number, total: number, date: string, status = "unpaid"): Promise<number> {
  invoiceCounter += 1;
  return (
    await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, status, subtotal, tva_amount, total_amount) VALUES (?, ?, ?, ?, ?, ?, ?)",
      [`FC-${String(invoiceCounter).padStart(5, "0")}`, clientId, date, status, total / 1.19, total - total / 1.19, total],
    )
  ).lastInsertId;
}

export async function documentNumberOf(invoiceId: number): Promise<string> {
  const [row] = await db.select<{ document_number: string }>("SELECT document_number FROM invoices WHERE id = ?", [invoiceId]);
  return row.document_number;
}

export async function pay(
  invoiceId: number,
  clientId: number,
  amount: number,
  date: string,
  method: IncomingPaymentMethod = "cash",
  extra: { reference?: string; dueDate?: string; bankAccountDestinationId?: number } = {},
): Promise<number> {
  await recordInvoicePayment({
    invoiceId,
    clientId,
    clientName: "Client",
    invoiceNumber: await documentNumberOf(invoiceId),
    amount,
    date,
    paymentMethod: method,
    ...extra,
  });
  const [row] = await db.select<{ id: number }>("SELECT MAX(id) AS id FROM reglements WHERE invoice_id = ?", [invoiceId]);
  return row.id;
}

export async function instrumentOf(reglementId: number): Promise<number> {
  const [row] = await db.select<{ id: number }>("SELECT id FROM portefeuille_items WHERE reglement_id = ?", [reglementId]);
  return row.id;
}

// The cheque or bill of the payment goes to the bank and comes back unpaid.
export async function returnUnpaid(reglementId: number, bankAccountId: number): Promise<number> {
  const instrument = await instrumentOf(reglementId);
  await depositInstrumentToBank(instrument, bankAccountId);
  await markInstrumentUnpaid(instrument);
  return instrument;
}
