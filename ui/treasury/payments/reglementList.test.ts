import { beforeEach, expect, it } from "vitest";
import { addBankAccount, addClient, addInvoice, db, withTreasuryHost } from "../testing/fixture";
import { recordInvoicePayment } from "./invoicePayments";
import { listReglements } from "./reglementList";

withTreasuryHost();
let clientId: number;
let accountId: number;
beforeEach(async () => {
  clientId = await addClient(db);
  accountId = await addBankAccount(db, "Compte A", 0);
});

// The change dialog starts from the listed row: a column left out of the list would be saved blank.
it("lists each payment with every field its change dialog starts from", async () => {
  const payment = { clientId, clientName: "Société Alpha", invoiceNumber: "FC-00001", date: "2024-03-05" };
  await recordInvoicePayment({
    ...payment,
    invoiceId: await addInvoice(db, clientId, 500, "FC-00001"),
    amount: 200,
    paymentMethod: "traite",
    reference: "TR-7",
    bank: "STB",
    ccb: "0123",
    dueDate: "2024-05-31",
  });
  await recordInvoicePayment({
    ...payment,
    invoiceId: await addInvoice(db, clientId, 300, "FC-00002"),
    invoiceNumber: "FC-00002",
    amount: 300,
    paymentMethod: "transfer",
    reference: "VIR-3",
    bankAccountDestinationId: accountId,
  });
  const listed = await listReglements();
  expect(listed).toMatchObject([
    { amount: 300, payment_method: "transfer", type: "reglement_facture", reference: "VIR-3", bank_account_destination_id: accountId, invoice_number: "FC-00002", received: true },
    { amount: 200, payment_method: "traite", reference: "TR-7", bank: "STB", ccb: "0123", due_date: "2024-05-31", invoice_number: "FC-00001", instrument_status: "en_portefeuille", received: true },
  ]);
  for (const row of listed) expect(row).toMatchObject({ date: "2024-03-05", client_name: expect.any(String), notes: null, order_number: null });
});
