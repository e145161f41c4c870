// Client advances: money received before invoicing, on a sales order or on the client alone, booked
// into the cash box, a bank account or the portfolio.
import { clientDisplayNameOf } from "./clientName";
import type { Executor } from "../../data/database";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { insertBankMovement, insertCaisseMovement } from "../../treasury/cash/movements";
import { destinationForMethod, type IncomingPaymentMethod } from "../../treasury/payments/invoicePayments";
import { optionalId, optionalText } from "../../treasury/values";

// The caller has checked the amount, the date and the payment fields.
export async function recordClientAdvance(
  salesOrderId: number | null | undefined,
  clientId: number,
  amount: number,
  date: string,
  method: IncomingPaymentMethod,
  reference?: string | null,
  bank?: string | null,
  dueDate?: string | null,
  ccb?: string | null,
  destinationBankAccountId?: number | null,
  notes?: string | null,
  executor: Executor = getDatabase(),
): Promise<number> {
  const value = roundMoney(amount);
  const orderId = optionalId(salesOrderId);
  return executor.transaction(async (tx) => {
    let orderNumber = "";
    if (orderId !== null) {
      const [order] = await tx.select<{ document_number: string | null }>(
        "SELECT document_number FROM sales_orders WHERE id = ?",
        [orderId],
      );
      orderNumber = order?.document_number ?? "";
    }
    const [client] = await tx.select<{ societe: string | null; nom: string | null }>(
      "SELECT societe, nom FROM clients WHERE id = ?",
      [clientId],
    );
    const clientName = clientDisplayNameOf(client?.societe, client?.nom);
    const destination = destinationForMethod(method);
    const bankAccountId = optionalId(destinationBankAccountId);
    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, sales_order_id, type, amount, date, payment_method, reference, bank, ccb, due_date,
          bank_account_destination_id, destination, portefeuille_status, client_name_snapshot, invoice_suffix, notes)
       VALUES (?, ?, 'avance', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        clientId,
        orderId,
        value,
        date,
        method,
        optionalText(reference),
        optionalText(bank),
        optionalText(ccb),
        optionalText(dueDate),
        bankAccountId,
        destination,
        destination === "portefeuille" ? "en_portefeuille" : null,
        clientName,
        orderNumber ? normalizeDocumentNumber(orderNumber) : null,
        optionalText(notes),
      ],
    );
    const reglementId = inserted.lastInsertId;
    const booking = { date, amount: value, movement_type: "credit", source: "avance", reglement_id: reglementId } as const;
    if (method === "cash") {
      await insertCaisseMovement(booking, tx);
    } else if (method === "transfer") {
      await insertBankMovement(bankAccountId as number, { ...booking, reference: optionalText(reference) }, tx);
    } else {
      await tx.execute(
        `INSERT INTO portefeuille_items
           (reglement_id, type, reference, client_name, amount, payment_date, due_date, bank, ccb, invoice_number, status)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'en_portefeuille')`,
        [
          reglementId,
          method,
          reference ?? "",
          clientName || "Client",
          value,
          date,
          optionalText(dueDate) ?? date,
          optionalText(bank),
          optionalText(ccb),
          orderNumber || "Avance",
        ],
      );
    }
    return reglementId;
  });
}

export function listSalesOrderAdvances(orderId: number, executor: Executor = getDatabase()): Promise<Record<string, unknown>[]> {
  return executor.select("SELECT * FROM reglements WHERE type = 'avance' AND sales_order_id = ? ORDER BY date ASC, id ASC", [
    orderId,
  ]);
}
