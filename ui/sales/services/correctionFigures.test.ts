// Corrections × figures: after each correction a user makes (a delivery note saved again, an invoice
// edited, a cheque bounced then settled, a payment saved again), every figure the screens show for
// it is read through the services the screens call, and they must agree: what the invoice bills,
// what is paid and still due on it, the client's statement and balance, the delivery notes page and
// the invoice editor's offer, the dashboard's cards, the payments page's total, the cash statement,
// the delivered-notes reports and the article's stock.
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { invoiceListSource } from "./invoiceList";
import { describe, expect, it } from "vitest";
import { loadDashboard } from "../../dashboard/services/dashboardData";
import { toLocalIsoDate } from "../../data/dates";
import { getReport } from "../../reports/services/getReport";
import { depositInstrumentToBank, markInstrumentUnpaid, settleUnpaidInstrument } from "../../treasury/instruments/instruments";
import { recordInvoicePayment } from "../../treasury/payments/invoicePayments";
import { loadReglementForEdit, updateReglement } from "../../treasury/payments/reglementChanges";
import { emptyReglementFilters, reglementListSource } from "../../treasury/payments/reglementList";
import { buildCaisseStatement } from "../../treasury/statements/statements";
import { loadClientStatement } from "./clientStatement";
import { createDeliveryNote, createPartialDeliveryNote } from "./deliveryNotes";
import { deliveryNoteListSource } from "./deliveryNoteList";
import { updateInvoice } from "./invoiceChanges";
import {
  createInvoiceFromDeliveryNotes,
  createManualInvoice,
  getDeliveryNoteLinesForInvoicing,
  invoiceDeliveryNote,
  listInvoiceableDeliveryNotes,
} from "./invoicing";
import { createSalesOrder } from "./salesOrders";
import {
  addClient,
  addProduct,
  db,
  dumpRows,
  one,
  rows,
  saveNoteAsEdited,
  stockOf,
  withSalesHost,
  type InvoiceScene,
} from "./testing/salesFixture";

withSalesHost();

const today = toLocalIsoDate();

// Every figure a user reads about the scene's client, invoice and notes.
async function figuresOf(scene: InvoiceScene) {
  const invoice = (await listedRows(invoiceListSource(emptyDocumentFilters()))).find((row) => row.id === scene.invoice);
  if (!invoice) throw new Error("invoice not listed");
  const billed = await one<{ quantity: number }>("SELECT COALESCE(SUM(quantity), 0) AS quantity FROM invoice_items WHERE invoice_id = ?", [
    scene.invoice,
  ]);
  const notesPage = await listedRows(deliveryNoteListSource(emptyDocumentFilters(), ""));
  const numbers = new Map(notesPage.map((note) => [note.id, note.document_number]));
  const byNumber = async (kind: string) =>
    new Map((await getReport(kind)).rows.map((row) => [row.document_number, row.montant_ttc ?? row.total_ttc]));
  const [invoiced, open, listed] = [await byNumber("bl_factures"), await byNumber("bl_non_factures"), await byNumber("liste_bl")];
  const { figures } = await loadDashboard();
  const cash = await buildCaisseStatement(today, today);
  const balances = (await getReport("solde_clients")).rows;
  return {
    invoice: {
      total: invoice.total_amount,
      paid: invoice.paid_amount,
      rest: Math.round((invoice.total_amount - invoice.paid_amount) * 1000) / 1000,
      status: invoice.status,
      billedUnits: Number(billed.quantity),
    },
    statementBalance: (await loadClientStatement({ id: scene.client, societe: "Société Alpha", nom: "Ali" })).balance,
    ledgerBalance: balances.length === 1 ? balances[0].solde : balances,
    notesPage: scene.notes.map((id) => notesPage.find((note) => note.id === id)?.facture_exists),
    offered: (await listInvoiceableDeliveryNotes(scene.client)).map((note) => note.id),
    // A note's value in the delivered-notes reports: the billed list, the open list and the list of
    // every note must give it one value.
    noteValues: scene.notes.map((id) => {
      const number = numbers.get(id) as string;
      return { billed: invoiced.get(number), open: open.get(number), listed: listed.get(number) };
    }),
    entriesToday: figures.entriesToday,
    cashBalance: figures.cashBalance,
    paymentsTotal: (await reglementListSource(emptyReglementFilters()).summary()).figures.total,
    cashStatementCredits: cash.totalCredit,
    stock: await stockOf(scene.article),
  };
}

type Figures = Awaited<ReturnType<typeof figuresOf>>;

// The figures of every scene must agree with one another, whatever the correction.
function expectAgreement(figures: Figures) {
  expect(figures.invoice.paid).toBeLessThanOrEqual(figures.invoice.total);
  expect(figures.statementBalance).toBe(figures.invoice.rest);
  expect(figures.ledgerBalance).toBe(figures.invoice.rest);
  for (const value of figures.noteValues) {
    expect(value.billed ?? value.open).toBe(value.listed);
  }
  expect(figures.paymentsTotal).toBe(figures.entriesToday);
}

function pay(scene: InvoiceScene, amount: number, paymentMethod: "cash" | "check" = "cash", reference = "") {
  return recordInvoicePayment({
    invoiceId: scene.invoice,
    clientId: scene.client,
    clientName: "Société Alpha",
    invoiceNumber: "FC-00001",
    amount,
    date: today,
    paymentMethod,
    reference,
    bank: "BIAT",
    dueDate: today,
  });
}

// An order of 10 × 10.000 at 19 % delivered in two notes of 4 and 6, the first with 20 in stock.
async function orderInTwoNotes(): Promise<Omit<InvoiceScene, "invoice">> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 20, sellPrice: 99 });
  const order = await createSalesOrder({
    client_id: client,
    date: "2024-02-01",
    items: [{ product_id: article, quantity: 10, unit_price: 10, tva_rate: 19 }],
  });
  const four = await createPartialDeliveryNote(order, { [article]: 4 });
  const six = await createPartialDeliveryNote(order, { [article]: 6 });
  return { client, article, notes: [four, six] };
}

// "Créer Facture" on the note of 4: an invoice of the whole order, 120.000.
async function wholeOrderInvoice(): Promise<InvoiceScene> {
  const base = await orderInTwoNotes();
  return { ...base, invoice: await invoiceDeliveryNote(base.notes[0]) };
}

// Both notes ticked in the invoice editor: an invoice of the two notes, 120.000.
async function invoiceOfBothNotes(): Promise<InvoiceScene> {
  const base = await orderInTwoNotes();
  const lines = await getDeliveryNoteLinesForInvoicing(base.notes);
  return { ...base, invoice: await createInvoiceFromDeliveryNotes(base.client, base.notes, lines) };
}

const wholeOrderPaid = {
  invoice: { total: 120, paid: 120, rest: 0, status: "paid", billedUnits: 10 },
  statementBalance: 0,
  notesPage: [true, true],
  offered: [],
  noteValues: [
    { billed: 47.6, open: undefined, listed: 47.6 },
    { billed: 71.4, open: undefined, listed: 71.4 },
  ],
  entriesToday: 120,
  paymentsTotal: 120,
  cashStatementCredits: 120,
  stock: 10,
};

describe("corrections of the sales chain, every figure read after each", () => {
  it.each([
    ["the note of the 6", 1],
    ["the note it names (the 4)", 0],
  ])("an invoice of the whole order, paid: %s saved unchanged keeps billing the whole order", async (_note, index) => {
    const scene = await wholeOrderInvoice();
    await pay(scene, 120);
    await saveNoteAsEdited(scene.notes[index], scene.client);
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject(wholeOrderPaid);
    expectAgreement(figures);
  });

  it("an invoice of the whole order, unpaid: a note saved with a quantity changed leaves the order's lines billed", async () => {
    const scene = await wholeOrderInvoice();
    await saveNoteAsEdited(scene.notes[1], scene.client, 5);
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject({
      invoice: { total: 120, paid: 0, rest: 120, status: "unpaid", billedUnits: 10 },
      statementBalance: 120,
      notesPage: [true, true],
      offered: [],
      noteValues: [
        { billed: 47.6, listed: 47.6 },
        { billed: 59.5, listed: 59.5 },
      ],
      entriesToday: 0,
      paymentsTotal: 0,
      stock: 11,
    });
    expectAgreement(figures);
  });

  it("an invoice of both notes, paid: a note saved with fewer units is refused with both amounts, nothing written", async () => {
    const scene = await invoiceOfBothNotes();
    await pay(scene, 120);
    const before = await dumpRows();
    await expect(saveNoteAsEdited(scene.notes[1], scene.client, 5)).rejects.toThrow(
      "Modification refusée : la facture FC-00001 passerait à 108.100 TND, en dessous des 120.000 TND déjà payés.",
    );
    expect(await dumpRows()).toEqual(before);
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject(wholeOrderPaid);
    expectAgreement(figures);
  });

  it("an invoice of two notes re-priced when invoiced, paid: a note saved unchanged leaves the invoice as it was billed", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 20 });
    const first = await createDeliveryNote(client, [{ product_id: article, quantity: 2, unit_price: 10, tva_rate: 19 }]);
    const second = await createDeliveryNote(client, [{ product_id: article, quantity: 3, unit_price: 10, tva_rate: 19 }]);
    // The editor's lines, sold at 12.000 instead of the notes' 10.000: 60 HT, 11.4 TVA, 72.400.
    const lines = (await getDeliveryNoteLinesForInvoicing([first, second])).map((line) => ({ ...line, unit_price: 12 }));
    const scene = { client, article, notes: [first, second], invoice: await createInvoiceFromDeliveryNotes(client, [first, second], lines) };
    await pay(scene, 72.4);
    const invoiceLines = () => rows("SELECT product_id, quantity, unit_price, total FROM invoice_items WHERE invoice_id = ? ORDER BY id", [scene.invoice]);
    const billedBefore = await invoiceLines();

    await saveNoteAsEdited(first, client);
    expect(await invoiceLines()).toEqual(billedBefore);
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject({
      invoice: { total: 72.4, paid: 72.4, rest: 0, status: "paid", billedUnits: 5 },
      statementBalance: 0,
      notesPage: [true, true],
      offered: [],
      entriesToday: 72.4,
      paymentsTotal: 72.4,
      cashStatementCredits: 72.4,
      stock: 15,
    });
    expectAgreement(figures);
  });

  it("a partly paid invoice edited below what is paid on it is refused with both amounts, nothing written", async () => {
    const client = await addClient();
    const article = await addProduct("Vis");
    const invoice = await createManualInvoice(client, [{ product_id: article, quantity: 2, unit_price: 50, tva_rate: 19 }]);
    const scene = { client, article, notes: [], invoice };
    await pay(scene, 60);
    const before = await dumpRows();
    await expect(
      updateInvoice(invoice, { client_id: client, date: today, items: [{ product_id: article, quantity: 1, unit_price: 40, tva_rate: 19 }] }),
    ).rejects.toThrow("Modification refusée : la facture FC-00001 passerait à 48.600 TND, en dessous des 60.000 TND déjà payés.");
    expect(await dumpRows()).toEqual(before);
    // Above what is paid, the edit goes through: 1 × 60 = 72.400.
    await updateInvoice(invoice, { client_id: client, date: today, items: [{ product_id: article, quantity: 1, unit_price: 60, tva_rate: 19 }] });
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject({
      invoice: { total: 72.4, paid: 60, rest: 12.4, status: "partially_paid", billedUnits: 1 },
      statementBalance: 12.4,
      entriesToday: 60,
      paymentsTotal: 60,
      cashStatementCredits: 60,
    });
    expectAgreement(figures);
  });

  it("a note of an order at 5 % off billed by “Créer Facture”: every list values it as its invoice bills it", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 10, sellPrice: 99 });
    const order = await createSalesOrder({
      client_id: client,
      date: "2024-02-01",
      items: [{ product_id: article, quantity: 4, unit_price: 10, tva_rate: 19, remise: 5 }],
    });
    const note = await createPartialDeliveryNote(order, { [article]: 4 });
    const scene = { client, article, notes: [note], invoice: await invoiceDeliveryNote(note) };
    // 4 × 10 at 5 % off: 38 HT, 7.22 TVA, 45.22, and the stamp on the invoice.
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject({
      invoice: { total: 46.22, paid: 0, rest: 46.22, billedUnits: 4 },
      notesPage: [true],
      noteValues: [{ billed: 45.22, open: undefined, listed: 45.22 }],
      stock: 6,
    });
    expectAgreement(figures);
  });
});

describe("corrections of payments, every figure read after each", () => {
  // An invoice of 1 × 30.000 at 19 %: 36.700.
  async function invoiceOf(price: number, quantity = 1): Promise<InvoiceScene> {
    const client = await addClient();
    const article = await addProduct("Vis");
    const invoice = await createManualInvoice(client, [{ product_id: article, quantity, unit_price: price, tva_rate: 19 }]);
    return { client, article, notes: [], invoice };
  }

  async function bouncedCheque(scene: InvoiceScene, amount: number): Promise<number> {
    await pay(scene, amount, "check", "CH-0001");
    const account = (
      await db.execute(
        "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type) VALUES ('Compte A', 'BIAT', '1', 'Velmora', 'associe')",
      )
    ).lastInsertId;
    const [instrument] = await rows<{ id: number }>("SELECT id FROM portefeuille_items ORDER BY id DESC LIMIT 1");
    await depositInstrumentToBank(instrument.id, account);
    await markInstrumentUnpaid(instrument.id);
    return instrument.id;
  }

  it("a cheque of 36.700 bounced then settled in cash counts once, by its settlement", async () => {
    const scene = await invoiceOf(30);
    const instrument = await bouncedCheque(scene, 36.7);
    await settleUnpaidInstrument(instrument, { date: today, paymentMethod: "cash" });
    const figures = await figuresOf(scene);
    expect(figures).toMatchObject({
      invoice: { total: 36.7, paid: 36.7, rest: 0, status: "paid" },
      statementBalance: 0,
      entriesToday: 36.7,
      cashBalance: 36.7,
      paymentsTotal: 36.7,
      cashStatementCredits: 36.7,
    });
    expectAgreement(figures);
  });

  it("a bounced cheque's payment saved again unchanged while another payment exists is accepted and changes nothing", async () => {
    // 2 × 25.000 at 19 %: 60.500; a cheque of 30.500 bounced, then 40.000 in cash: 20.500 left.
    const scene = await invoiceOf(25, 2);
    await bouncedCheque(scene, 30.5);
    await pay(scene, 40);
    const [cheque] = await rows<{ id: number }>("SELECT id FROM reglements WHERE payment_method = 'check'");
    const stored = await loadReglementForEdit(cheque.id);
    const before = await figuresOf(scene);

    await updateReglement({
      id: stored.id,
      date: stored.date,
      amount: stored.amount,
      reference: stored.reference,
      bank: stored.bank,
      ccb: stored.ccb,
      due_date: stored.due_date,
    });
    expect(await rows("SELECT amount FROM portefeuille_items")).toEqual([{ amount: 30.5 }]);
    const figures = await figuresOf(scene);
    expect(figures).toEqual(before);
    expect(figures).toMatchObject({
      invoice: { total: 60.5, paid: 40, rest: 20.5, status: "partially_paid" },
      statementBalance: 20.5,
      entriesToday: 40,
      paymentsTotal: 40,
      cashStatementCredits: 40,
    });
    expectAgreement(figures);
    // Raised beyond what is left to pay, it is still refused.
    await expect(updateReglement({ ...stored, amount: 31 })).rejects.toThrow("Montant trop élevé : reste à payer 20.500 TND.");
  });
});
