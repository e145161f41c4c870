// The services behind the invoice screens: manual invoices, the list and the details, and the prices
// at which delivery notes of an order are offered, invoiced, rebuilt and printed.
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { invoiceListSource } from "./invoiceList";
import { describe, expect, it } from "vitest";
import { loadPrintDocument } from "../../printing/loadPrintDocument";
import { recordInvoicePayment } from "../../treasury/payments/invoicePayments";
import { createDeliveryNote, createPartialDeliveryNote } from "./deliveryNotes";
import { loadInvoiceDetails, rebuildInvoiceFromDeliveryNotes } from "./invoiceChanges";
import { createInvoiceFromDeliveryNotes, createManualInvoice, getDeliveryNoteLinesForInvoicing, listInvoiceableDeliveryNotes } from "./invoicing";
import { convertQuotationToSalesOrder, createQuotation } from "./quotations";
import { generateDocumentNumber } from "./salesNumbers";
import {
  addClient,
  addProduct,
  counterOf,
  db,
  expectRefusedUnchanged,
  injectFailure,
  one,
  rows,
  withSalesHost,
} from "./testing/salesFixture";

withSalesHost();

const line = (product_id: number, quantity: number, unit_price: number, tva_rate: number, remise = 0) => ({
  product_id,
  quantity,
  unit_price,
  tva_rate,
  remise,
});

function pay(invoiceId: number, clientId: number, invoiceNumber: string, amount: number) {
  return recordInvoicePayment({ invoiceId, clientId, clientName: "Société Alpha", invoiceNumber, amount, date: "2024-03-02", paymentMethod: "cash" });
}

describe("createManualInvoice", () => {
  it.each([
    ["two lines of 0.010 at 7 % round their TVA line by line", [line(0, 1, 0.01, 7), line(0, 1, 0.01, 7)], { subtotal: 0.02, tva_amount: 0.002, total_amount: 1.022 }, 0.1],
    ["3 × 10.000 at 10 % off and 19 %", [line(0, 3, 10, 19, 10)], { subtotal: 27, tva_amount: 5.13, total_amount: 33.13 }, 0.19],
  ])("%s", async (_name, lines, amounts, ratio) => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 5 });
    const id = await createManualInvoice(client, lines.map((l) => ({ ...l, product_id: a })), { date: "2024-03-01" });
    const invoice = await one<Record<string, unknown>>("SELECT * FROM invoices WHERE id = ?", [id]);
    expect(invoice).toMatchObject({
      ...amounts,
      document_number: "FC-00001",
      client_id: client,
      delivery_note_id: null,
      sales_order_id: null,
      date: "2024-03-01",
      timbre_fiscal: 1,
      paid_amount: 0,
      status: "unpaid",
      notes: "",
    });
    expect(invoice.tva_rate).toBeCloseTo(ratio, 12);
    expect(await rows("SELECT product_id, quantity, unit_price, tva_rate, remise FROM invoice_items WHERE invoice_id = ? ORDER BY id", [id])).toEqual(
      lines.map((l) => ({ ...l, product_id: a })),
    );
    // Nothing else moves: no stock, no payment.
    expect(await rows("SELECT id FROM stock_movements WHERE source != 'manual'")).toEqual([]);
    expect(await rows("SELECT id FROM reglements")).toEqual([]);
  });

  it("refuses a number an invoice already holds, writing nothing but the drawn number; the next try takes the following one", async () => {
    const client = await addClient();
    const a = await addProduct("Vis");
    await db.execute("INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES ('FC-00001', ?, '2024-01-01', 5)", [client]);
    await expectRefusedUnchanged(
      () => createManualInvoice(client, [line(a, 1, 10, 19)]),
      "Une facture client FC-00001 existe déjà pour ce numéro.",
      ["fc_document_counter"],
    );
    expect(await counterOf("fc_document_counter")).toBe(1);
    const id = await createManualInvoice(client, [line(a, 1, 10, 19)]);
    expect((await one<{ document_number: string }>("SELECT document_number FROM invoices WHERE id = ?", [id])).document_number).toBe("FC-00002");
  });

  it("leaves no invoice, no line and no drawn number when a line insert fails", async () => {
    const client = await addClient();
    const a = await addProduct("Vis");
    await injectFailure("invoice_items", "INSERT");
    await expectRefusedUnchanged(() => createManualInvoice(client, [line(a, 1, 10, 19), line(a, 2, 5, 7)]), "injected failure");
  });

  it("makes one invoice of a double click", async () => {
    const client = await addClient();
    const a = await addProduct("Vis");
    const lines = [line(a, 1, 10, 19)];
    const [first, second] = await Promise.all([createManualInvoice(client, lines), createManualInvoice(client, lines)]);
    expect(second).toBe(first);
    expect(await rows("SELECT id FROM invoices")).toHaveLength(1);
  });
});

describe("recordInvoicePayment", () => {
  it("stores an amount typed with a fourth decimal rounded to three", async () => {
    const client = await addClient();
    const a = await addProduct("Vis");
    const id = await createManualInvoice(client, [line(a, 1, 100, 19)]);
    await pay(id, client, "FC-00001", 10.0004);
    expect(await rows("SELECT amount FROM reglements")).toEqual([{ amount: 10 }]);
    expect(await one("SELECT paid_amount FROM invoices WHERE id = ?", [id])).toEqual({ paid_amount: 10 });
  });
});

describe("listInvoices and loadInvoiceDetails", () => {
  it("list newest first with the paid index and the computed status; a stored cancellation stays", async () => {
    const client = await addClient("  ", "Ali");
    const a = await addProduct("Vis");
    const first = await createManualInvoice(client, [line(a, 1, 100, 0)]);
    const second = await createManualInvoice(client, [line(a, 1, 100, 0)]);
    const third = await createManualInvoice(client, [line(a, 1, 100, 0)]);
    await db.execute("UPDATE invoices SET created_at = '2020-01-01 00:00:00' WHERE id = ?", [third]);
    await pay(first, client, "FC-00001", 40);
    // The stored paid amount is not what the list shows.
    await db.execute("UPDATE invoices SET paid_amount = 999, status = 'cancelled' WHERE id = ?", [second]);
    expect((await listedRows(invoiceListSource(emptyDocumentFilters()))).map((row) => [row.id, row.client_name, row.paid_amount, row.status])).toEqual([
      [second, "Ali", 0, "cancelled"],
      [first, "Ali", 40, "partially_paid"],
      [third, "Ali", 0, "unpaid"],
    ]);
  });

  it("reads a window of the list in one statement, the paid index summed over every invoice of a number's key", async () => {
    const client = await addClient();
    const a = await addProduct("Vis");
    const first = await createManualInvoice(client, [line(a, 1, 100, 0)]);
    await pay(first, client, "FC-00001", 40);
    // An imported invoice whose number has the same key, of a client that no longer exists: its
    // payment counts for the number all the same, and the invoice itself is not listed.
    await db.execute("PRAGMA foreign_keys = OFF");
    const orphan = (
      await db.execute("INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES ('FC-1', 999, '2024-01-05', 10)")
    ).lastInsertId;
    await db.execute("PRAGMA foreign_keys = ON");
    await db.execute(
      "INSERT INTO reglements (client_id, amount, date, payment_method, invoice_id) VALUES (?, 5.0004, '2024-01-06', 'cash', ?)",
      [client, orphan],
    );
    const reads: string[] = [];
    const recording = { ...db, select: <T,>(sql: string, params?: unknown[]) => (reads.push(sql), db.select<T>(sql, params)) };
    expect((await invoiceListSource(emptyDocumentFilters(), recording).rows(0, 10)).map((row) => [row.id, row.paid_amount, row.status])).toEqual([[first, 45, "partially_paid"]]);
    expect(reads).toHaveLength(1);
  });

  it("details give the lines, the notes behind the invoice once each, the delivered quantities and the payments", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const b = await addProduct("Pose", { isService: true });
    const one_ = await createDeliveryNote(client, [{ product_id: a, quantity: 2, unit_price: 10, tva_rate: 19 }, { product_id: b, quantity: 1, unit_price: 5, tva_rate: 19 }]);
    const two = await createDeliveryNote(client, [{ product_id: a, quantity: 3, unit_price: 10, tva_rate: 19 }]);
    const invoiceId = await createInvoiceFromDeliveryNotes(client, [two, one_], await getDeliveryNoteLinesForInvoicing([one_, two]));
    await pay(invoiceId, client, "FC-00001", 20);
    const details = await loadInvoiceDetails(invoiceId);
    expect(details?.invoice).toMatchObject({ id: invoiceId, client_name: "Société Alpha", paid_amount: 20, status: "partially_paid" });
    expect(details?.lines.map((l) => [l.product_name, l.quantity])).toEqual([["Vis", 2], ["Pose", 1], ["Vis", 3]]);
    expect(details?.deliveryNotes.map((note) => note.id)).toEqual([one_, two]);
    expect(details?.delivered).toEqual(new Map([[a, 5], [b, 1]]));
    expect(details?.payments.map((p) => p.amount)).toEqual([20]);

    const manual = await createManualInvoice(client, [line(a, 1, 10, 19)]);
    expect(await loadInvoiceDetails(manual)).toMatchObject({ deliveryNotes: [], delivered: new Map(), payments: [] });
    expect(await loadInvoiceDetails(999999)).toBeNull();
  });
});

describe("delivery notes of an order, invoiced through the editor's services", () => {
  // An order of 3 × 10.000 at 10 % off and 19 %, the article's own price being 12.000.
  async function orderAtDiscount() {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10, sellPrice: 12 });
    const quotation = await createQuotation({
      document_number: await generateDocumentNumber("DEV"),
      client_id: client,
      date: "2024-01-10",
      status: "draft",
      total_amount: 0,
      items: [{ product_id: a, quantity: 3, unit_price: 10, tva_rate: 19, remise: 10, total: 27 }],
    });
    return { client, a, orderId: await convertQuotationToSalesOrder(quotation) };
  }

  it("offer, invoice, rebuild and print the order's price and discount", async () => {
    const { client, a, orderId } = await orderAtDiscount();
    const first = await createPartialDeliveryNote(orderId, { [a]: 2 });
    const second = await createPartialDeliveryNote(orderId, { [a]: 1 });
    expect((await listInvoiceableDeliveryNotes(client)).map((note) => [note.id, note.total_ht])).toEqual([
      [second, 9],
      [first, 18],
    ]);
    const offered = await getDeliveryNoteLinesForInvoicing([second, first]);
    expect(offered.map((l) => [l.delivery_note_id, l.quantity, l.unit_price, l.tva_rate, l.remise])).toEqual([
      [first, 2, 10, 19, 10],
      [second, 1, 10, 19, 10],
    ]);
    const invoiceId = await createInvoiceFromDeliveryNotes(client, [first, second], offered);
    expect(await rows("SELECT unit_price, remise, total FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoiceId])).toEqual([
      { unit_price: 10, remise: 10, total: 18 },
      { unit_price: 10, remise: 10, total: 9 },
    ]);
    const totalOf = async () => (await one<{ total_amount: number }>("SELECT total_amount FROM invoices WHERE id = ?", [invoiceId])).total_amount;
    expect(await totalOf()).toBe(33.13);
    await rebuildInvoiceFromDeliveryNotes(invoiceId);
    expect(await totalOf()).toBe(33.13);
    const printed = await loadPrintDocument("bon-livraison", first);
    expect(printed.lines.map((l) => [l.unit_price, l.remise, l.total])).toEqual([[10, 10, 18]]);
  });

  it("keep a note line's own price, and fall back to the article's price on a note without order", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10, sellPrice: 12 });
    const own = await createDeliveryNote(client, [{ product_id: a, quantity: 1, unit_price: 7, tva_rate: 7, remise: 5 }]);
    // A note line stored without price, rate or discount, as older notes have them.
    const bare = (
      await db.execute("INSERT INTO delivery_notes (document_number, client_id, date, status) VALUES ('BL-09999', ?, '2024-01-01', 'pending')", [client])
    ).lastInsertId;
    await db.execute("INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity) VALUES (?, ?, 2)", [bare, a]);
    const offered = await getDeliveryNoteLinesForInvoicing([own, bare]);
    expect(offered.map((l) => [l.delivery_note_id, l.unit_price, l.tva_rate, l.remise])).toEqual([
      [own, 7, 7, 5],
      [bare, 12, 19, 0],
    ]);
  });
});
