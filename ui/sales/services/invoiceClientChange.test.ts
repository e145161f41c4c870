// A change of an invoice's client: refused while money or credit stays attached to it with the
// first client, so each client's statement, the client sheet and "Solde des clients" keep agreeing;
// followed through for an invoice with nothing attached.
import { beforeEach, describe, expect, it } from "vitest";
import { getReport } from "../../reports/services/getReport";
import { applyAdvanceToInvoice } from "../../treasury/payments/advances";
import { recordInvoicePayment } from "../../treasury/payments/invoicePayments";
import { addAdvance, addClient, dumpRows } from "../../treasury/testing/fixture";
import { loadClientStatement } from "./clientStatement";
import { attachCreditNoteToInvoice } from "./creditNoteRefunds";
import { createCreditNote } from "./creditNotes";
import { updateInvoice } from "./invoiceChanges";
import { addArticle, addInvoiceWithLines, db, withCreditNoteHost } from "./testing/creditNoteFixture";

withCreditNoteHost();

const A = { societe: "Société Alpha", nom: "Ali" };
const B = { societe: "Société Beta", nom: "Badis" };
let clientA: number;
let clientB: number;
let article: number;

beforeEach(async () => {
  clientA = await addClient(db, A.societe, A.nom);
  clientB = await addClient(db, B.societe, B.nom);
  article = await addArticle(db, "Widget");
});

// Two units at 25.000 HT, 19 %, stamp 1.000: 60.500 TTC.
async function invoiceOfA(number: string) {
  return addInvoiceWithLines(db, clientA, number, [{ productId: article, quantity: 2, unitPrice: 25, tvaRate: 19 }]);
}

// The save of the invoice editor: the header with the invoice's own lines.
const LINES = () => [{ product_id: article, quantity: 2, unit_price: 25, tva_rate: 19, total: 50 }];
const change = (invoiceId: number, clientId: number, date = "2024-03-01") =>
  updateInvoice(invoiceId, { client_id: clientId, date, items: LINES() }, db);

// Each client's balance as the statement, the client sheet and "Solde des clients" give it; each
// must say the same.
async function balances() {
  const byName = new Map((await getReport("solde_clients")).rows.map((row) => [row.client, row.solde]));
  const of = async (id: number, client: typeof A) => {
    const sheet = (await getReport("fiche_client", { clientId: id })).rows;
    const sheetBalance = Math.round(sheet.reduce((sum, row) => sum + Number(row.debit ?? 0) - Number(row.credit ?? 0), 0) * 1000) / 1000;
    const statement = (await loadClientStatement({ id, ...client }, db)).balance;
    const report = byName.get(client.societe) ?? 0;
    expect({ sheet: sheetBalance, report }).toEqual({ sheet: statement, report: statement });
    return statement;
  };
  return { A: await of(clientA, A), B: await of(clientB, B) };
}

function payCash(invoiceId: number, amount: number) {
  return recordInvoicePayment(
    { invoiceId, clientId: clientA, clientName: A.societe, invoiceNumber: "FC-00001", amount, date: "2024-03-02", paymentMethod: "cash" },
    db,
  );
}

describe("changing an invoice's client", () => {
  it("is refused while a payment and a credit note are attached, nothing written, every balance unchanged", async () => {
    const { invoiceId, lineIds } = await invoiceOfA("FC-00001");
    await payCash(invoiceId, 20);
    await createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineIds[0], quantity: 1, return_to_stock: false }] }, db);
    expect(await balances()).toEqual({ A: 40.5, B: 0 });

    const before = await dumpRows(db);
    await expect(change(invoiceId, clientB)).rejects.toThrow(
      "Changement de client impossible : cette facture a des paiements et des factures d'avoir. Supprimez-les d'abord.",
    );
    expect(await dumpRows(db)).toEqual(before);
    expect(await balances()).toEqual({ A: 40.5, B: 0 });

    // The same client again changes nothing of what is attached and is saved as before.
    await change(invoiceId, clientA, "2024-03-05");
    expect((await db.select("SELECT client_id, date FROM invoices WHERE id = ?", [invoiceId]))[0]).toEqual({ client_id: clientA, date: "2024-03-05" });
  });

  it.each([
    ["an applied advance", "des avances appliquées"],
    ["an applied credit note of another invoice", "des factures d'avoir"],
  ])("names %s in the refusal", async (what, named) => {
    const { invoiceId } = await invoiceOfA("FC-00002");
    if (what === "an applied advance") {
      await addAdvance(db, clientA, 30, "2024-03-01");
      await applyAdvanceToInvoice({ invoiceId, amount: 10, date: "2024-03-02" }, db);
    } else {
      const other = await invoiceOfA("FC-00003");
      const note = await createCreditNote({ invoiceId: other.invoiceId, lines: [{ invoice_item_id: other.lineIds[0], quantity: 1, return_to_stock: false }] }, db);
      await attachCreditNoteToInvoice({ creditNoteId: note, targetInvoiceId: invoiceId, amount: 5, date: "2024-03-02" }, db);
    }
    const before = await dumpRows(db);
    await expect(change(invoiceId, clientB)).rejects.toThrow(`Changement de client impossible : cette facture a ${named}. Supprimez-les d'abord.`);
    expect(await dumpRows(db)).toEqual(before);
  });

  it("moves an invoice with nothing attached, and both statements follow", async () => {
    const { invoiceId } = await invoiceOfA("FC-00004");
    expect(await balances()).toEqual({ A: 60.5, B: 0 });
    await change(invoiceId, clientB);
    expect(await balances()).toEqual({ A: 0, B: 60.5 });
  });
});
