import { describe, expect, it } from "vitest";
import { recordInvoicePayment, refreshInvoicePaidTotals } from "../../treasury/payments/invoicePayments";
import { createDeliveryNote, createPartialDeliveryNote, updateDeliveryNote } from "./deliveryNotes";
import {
  deleteInvoice,
  getDeliveredQuantitiesForInvoice,
  listInvoicePayments,
  loadInvoiceForEdit,
  loadInvoicePaidIndex,
  updateInvoice,
} from "./invoiceChanges";
import { computeInvoiceStatus } from "../../data/invoiceStatus";
import { createInvoiceFromDeliveryNotes, getDeliveryNoteLinesForInvoicing } from "./invoicing";
import { addClient, addProduct, counterOf, db, expectRefusedUnchanged, one, orderOf, rows, withSalesHost } from "./testing/salesFixture";

withSalesHost();

describe("computeInvoiceStatus", () => {
  const cases: [number, number, string | null, string][] = [
    [119, 0, "unpaid", "unpaid"],
    [119, 0.001, "unpaid", "partially_paid"],
    [119, 118.999, "unpaid", "partially_paid"], // no tolerance here
    [119, 119, "partially_paid", "paid"],
    [119, 130, null, "paid"],
    [119, 119, "cancelled", "cancelled"],
    [0, 0, "unpaid", "paid"],
  ];
  it.each(cases)("total %s, paid %s, stored %s → %s", (total, paid, stored, expected) => {
    expect(computeInvoiceStatus(total, paid, stored)).toBe(expected);
  });
});

async function invoiceOfNotes(clientId: number, noteIds: number[], price: number): Promise<number> {
  const lines = (await getDeliveryNoteLinesForInvoicing(noteIds)).map((line) => ({ ...line, unit_price: price }));
  return createInvoiceFromDeliveryNotes(clientId, noteIds, lines);
}

function pay(invoiceId: number, clientId: number, amount: number, paymentMethod: "cash" | "check" = "cash") {
  return recordInvoicePayment({
    invoiceId,
    clientId,
    clientName: "Société Alpha",
    invoiceNumber: "FC-00001",
    amount,
    date: "2024-03-01",
    paymentMethod,
    reference: "CH-1",
    bank: "BIAT",
    dueDate: "2024-04-01",
  });
}

describe("invoice changes", () => {
  it("locks the lines once paid within 0.001, and rewrites them in document mode until then", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const note = await createDeliveryNote(client, [{ product_id: a, quantity: 1, unit_price: 100, tva_rate: 19 }]);
    const invoiceId = await invoiceOfNotes(client, [note], 100);
    await db.execute("UPDATE invoices SET timbre_fiscal = 0 WHERE id = ?", [invoiceId]);
    const items = [
      { product_id: a, quantity: 1, unit_price: 1.005, tva_rate: 7, total: 1.005 },
      { product_id: a, quantity: 1, unit_price: 1.005, tva_rate: 7, total: 1.005 },
    ];
    await updateInvoice(invoiceId, { client_id: client, date: "2024-03-02", notes: "n", items });
    // Document mode gives TVA 0.141 where the line mode gives 0.140; the stored stamp is kept.
    expect(await one("SELECT subtotal, tva_amount, total_amount, notes, status FROM invoices WHERE id = ?", [invoiceId])).toEqual({
      subtotal: 2.01,
      tva_amount: 0.141,
      total_amount: 2.151,
      notes: "n",
      status: "unpaid",
    });
    await expectRefusedUnchanged(() => updateInvoice(invoiceId, { client_id: client, date: "x", items: [] }), "Ajoutez au moins un article.");
    await expectRefusedUnchanged(() => updateInvoice(9999, { client_id: client, date: "x" }), "Facture client introuvable.");

    await pay(invoiceId, client, 2.15);
    expect(await one("SELECT status FROM invoices WHERE id = ?", [invoiceId])).toEqual({ status: "partially_paid" });
    expect((await loadInvoiceForEdit(invoiceId))?.linesLocked).toBe(true);
    await expectRefusedUnchanged(
      () => updateInvoice(invoiceId, { client_id: client, date: "x", items }),
      "Modification des lignes interdite : cette facture est entièrement payée.",
    );
    await updateInvoice(invoiceId, { client_id: client, date: "2024-03-09", items: [] });
    expect(await one("SELECT date, notes, total_amount FROM invoices WHERE id = ?", [invoiceId])).toEqual({
      date: "2024-03-09",
      notes: "",
      total_amount: 2.151,
    });
    expect((await loadInvoicePaidIndex()).paidForInvoiceDocument("fc-1")).toBe(2.15);
  });

  it("rebuilds a paid invoice from its notes at the prices it was made with, not the articles' prices", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 20, sellPrice: 99 });
    const orderId = await orderOf(client, [[a, 6]], 11);
    const first = await createPartialDeliveryNote(orderId, { [a]: 2 });
    const second = await createPartialDeliveryNote(orderId, { [a]: 3 });
    const invoiceId = await invoiceOfNotes(client, [first, second], 12.5);
    // 5 × 12.5 = 62.5 HT, TVA 11.875, stamp 1.
    expect((await one<{ total_amount: number }>("SELECT total_amount FROM invoices WHERE id = ?", [invoiceId])).total_amount).toBe(75.375);
    await pay(invoiceId, client, 75.375);

    // The first note is rewritten with its own price, the one it was billed at: it bills what it
    // billed, so the invoice is left as it is; the second keeps lines without a price.
    const billed = await rows("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoiceId]);
    await updateDeliveryNote(first, { client_id: client, date: "2024-03-05", items: [{ product_id: a, quantity: 2, unit_price: 12.5, tva_rate: 19 }] });
    expect(await rows("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoiceId])).toEqual(billed);
    expect(billed).toMatchObject([
      { quantity: 2, unit_price: 12.5, tva_rate: 19, total: 25 },
      { quantity: 3, unit_price: 12.5, tva_rate: 19, total: 37.5 },
    ]);
    expect(await one("SELECT total_amount, paid_amount, status FROM invoices WHERE id = ?", [invoiceId])).toEqual({
      total_amount: 75.375,
      paid_amount: 75.375,
      status: "paid",
    });

    // A larger delivery rebuilds the invoice from both notes (the first one's new lines now come
    // last) and raises the total; the paid status follows.
    await updateDeliveryNote(first, { client_id: client, date: "2024-03-05", items: [{ product_id: a, quantity: 3, unit_price: 12.5, tva_rate: 19 }] });
    expect(await rows("SELECT quantity, unit_price, total FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoiceId])).toEqual([
      { quantity: 3, unit_price: 12.5, total: 37.5 },
      { quantity: 3, unit_price: 12.5, total: 37.5 },
    ]);
    expect(await one("SELECT total_amount, status FROM invoices WHERE id = ?", [invoiceId])).toEqual({ total_amount: 90.25, status: "partially_paid" });
    expect(await getDeliveredQuantitiesForInvoice(invoiceId)).toEqual(new Map([[a, 6]]));
  });
});

describe("deleting an invoice", () => {
  async function invoicedNote() {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const note = await createDeliveryNote(client, [{ product_id: a, quantity: 1, unit_price: 10, tva_rate: 19 }]);
    return { client, note, invoiceId: await invoiceOfNotes(client, [note], 10) };
  }

  it("refuses while a payment counts or a credit note names the invoice, before any write", async () => {
    const { client, invoiceId } = await invoicedNote();
    await db.execute(
      "INSERT INTO credit_notes (document_number, client_id, invoice_id, date, status, amount) VALUES ('FA-00001-01', ?, ?, '2024-03-01', 'available', 1)",
      [client, invoiceId],
    );
    await expectRefusedUnchanged(() => deleteInvoice(invoiceId), "Suppression interdite : une facture d'avoir existe pour cette facture.");
    await db.execute("DELETE FROM credit_notes");
    await pay(invoiceId, client, 1);
    await expectRefusedUnchanged(() => deleteInvoice(invoiceId), "Suppression interdite : un paiement a déjà été enregistré sur cette facture.");
    await expectRefusedUnchanged(() => deleteInvoice(9999), "Facture client introuvable.");
  });

  it("unlinks a cheque that went unpaid and frees the notes, then gives the number back", async () => {
    const { client, note, invoiceId } = await invoicedNote();
    await pay(invoiceId, client, 5, "check");
    expect(await listInvoicePayments(invoiceId)).toMatchObject([{ amount: 5, payment_method: "check", order_number: "" }]);
    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE invoice_id = ?", [invoiceId]);
    await refreshInvoicePaidTotals(invoiceId);

    await deleteInvoice(invoiceId);
    expect(await rows("SELECT id FROM invoices")).toEqual([]);
    expect(await rows("SELECT invoice_id, amount FROM reglements")).toEqual([{ invoice_id: null, amount: 5 }]);
    expect(await rows("SELECT invoice_id, amount FROM portefeuille_items")).toEqual([{ invoice_id: null, amount: 5 }]);
    expect(await rows("SELECT invoice_id FROM delivery_notes WHERE id = ?", [note])).toEqual([{ invoice_id: null }]);
    expect(await counterOf("fc_document_counter")).toBe(0);
  });
});
