import { describe, expect, it } from "vitest";
import { createDeliveryNote, createDeliveryNoteFromSalesOrder, createPartialDeliveryNote } from "../../sales/services/deliveryNotes";
import { deleteInvoice } from "../../sales/services/invoiceChanges";
import { createInvoiceFromDeliveryNotes, createInvoiceFromSalesOrder, invoiceDeliveryNote } from "../../sales/services/invoicing";
import { addClient, addProduct, db, orderOf, withSalesHost } from "../../sales/services/testing/salesFixture";
import { getReport } from "./getReport";

withSalesHost();

const amounts = async (kind: string) => (await getReport(kind)).rows.map((row) => [row.document_number, row.montant_ttc]);
const numberOf = async (noteId: number) =>
  (await db.select<{ document_number: string }>("SELECT document_number FROM delivery_notes WHERE id = ?", [noteId]))[0].document_number;

describe("delivery note lists", () => {
  it("values a note line by line: 2 × 10.000 at 10 % off and 19 % VAT, and a note without lines at 0", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 100 });
    const note = await createDeliveryNote(client, [{ product_id: article, quantity: 2, unit_price: 10, remise: 10, tva_rate: 19 }], {
      date: "2024-06-01",
    });
    await db.execute("INSERT INTO delivery_notes (document_number, client_id, date, status) VALUES ('BL-VIDE', ?, '2024-06-02', 'pending')", [
      client,
    ]);
    const cancelled = await createDeliveryNote(client, [{ product_id: article, quantity: 1, unit_price: 5, tva_rate: 19 }], {
      date: "2024-06-03",
    });
    await db.execute("UPDATE delivery_notes SET status = 'cancelled' WHERE id = ?", [cancelled]);

    const list = await getReport("liste_bl");
    expect(list.rows.map((row) => [row.document_number, row.subtotal, row.tva_amount, row.total_ttc])).toEqual([
      [await numberOf(note), 18, 3.42, 21.42],
      ["BL-VIDE", 0, 0, 0],
    ]);
    const open = await getReport("bl_non_factures");
    expect(open.columns.at(-1)).toEqual({ key: "montant_ttc", header: "Montant", type: "currency" });
    expect(open.rows[0]).toMatchObject({ montant_ttc: 21.42, client_name: "Société Alpha", client_code: String(client) });
  });

  it("takes a missing price from the order line, then from the article, else 0", async () => {
    const client = await addClient();
    const ordered = await addProduct("Ordered", { sellPrice: 99, stock: 100 });
    const order = await orderOf(client, [[ordered, 1]], 12.5);
    const fromOrder = await createDeliveryNoteFromSalesOrder(order);
    const loose = await addProduct("Loose", { sellPrice: 7, stock: 100 });
    const unpriced = await addProduct("Unpriced", { sellPrice: null, stock: 100 });
    const fromArticle = await createDeliveryNote(client, [
      { product_id: loose, quantity: 2, tva_rate: 19 },
      { product_id: unpriced, quantity: 3, tva_rate: 19 },
    ]);
    await db.execute("UPDATE delivery_note_items SET unit_price = NULL WHERE delivery_note_id = ?", [fromArticle]);
    await db.execute("UPDATE delivery_note_items SET tva_rate = '' WHERE delivery_note_id = ? AND product_id = ?", [fromArticle, loose]);

    expect(await amounts("bl_non_factures")).toEqual([
      [await numberOf(fromOrder), 14.875],
      [await numberOf(fromArticle), 16.66],
    ]);
  });

  it("counts each note line once when an invoice of two notes holds the same article twice", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 100 });
    const first = await createDeliveryNote(client, [{ product_id: article, quantity: 1, unit_price: 10, tva_rate: 19 }]);
    const second = await createDeliveryNote(client, [{ product_id: article, quantity: 2, unit_price: 10, tva_rate: 19 }]);
    await createInvoiceFromDeliveryNotes(client, [first, second], [
      { delivery_note_id: first, product_id: article, quantity: 1, unit_price: 10, tva_rate: 19 },
      { delivery_note_id: second, product_id: article, quantity: 2, unit_price: 10, tva_rate: 19 },
    ]);
    expect(await amounts("bl_factures")).toEqual([
      [await numberOf(first), 11.9],
      [await numberOf(second), 23.8],
    ]);
    expect(await amounts("bl_non_factures")).toEqual([]);
  });

  it("counts a note as invoiced through its order's invoice, and as not invoiced once its invoice is deleted", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 100 });
    const order = await orderOf(client, [[article, 1]], 10);
    const delivered = await createDeliveryNoteFromSalesOrder(order);
    await createInvoiceFromSalesOrder(order);
    const manual = await createDeliveryNote(client, [{ product_id: article, quantity: 1, unit_price: 10, tva_rate: 19 }]);
    const invoice = await invoiceDeliveryNote(manual);
    expect((await getReport("bl_factures")).rows.map((row) => row.document_number)).toEqual([
      await numberOf(delivered),
      await numberOf(manual),
    ]);
    await deleteInvoice(invoice);
    expect((await getReport("bl_non_factures")).rows.map((row) => row.document_number)).toEqual([await numberOf(manual)]);
  });

  it("keeps a period's notes, judged and valued against their invoices whatever those invoices' dates", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { sellPrice: 99, stock: 100 });
    const note = (date: string) => createDeliveryNote(client, [{ product_id: article, quantity: 1, unit_price: 10, tva_rate: 19 }], { date });
    const billed = await note("2024-06-01");
    const open = await note("2024-06-02");
    const later = await note("2025-02-01");
    // The invoice of the first note, dated after the period, supplies the price its line lacks.
    const invoice = await invoiceDeliveryNote(billed);
    await invoiceDeliveryNote(later);
    await db.execute("UPDATE invoices SET date = '2025-01-05' WHERE id = ?", [invoice]);
    await db.execute("UPDATE invoice_items SET unit_price = 12 WHERE invoice_id = ?", [invoice]);
    await db.execute("UPDATE delivery_note_items SET unit_price = NULL WHERE delivery_note_id = ?", [billed]);

    const year = { dateFrom: "2024-01-01", dateTo: "2024-12-31" };
    const rows = async (kind: string) => (await getReport(kind, year)).rows.map((row) => [row.document_number, row.montant_ttc ?? row.subtotal]);
    expect(await rows("bl_factures")).toEqual([[await numberOf(billed), 14.28]]);
    expect(await rows("bl_non_factures")).toEqual([[await numberOf(open), 11.9]]);
    expect(await rows("liste_bl")).toEqual([
      [await numberOf(billed), 12],
      [await numberOf(open), 10],
    ]);
  });

  it("leaves the other notes of an order out of an invoice of one of its notes", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 100 });
    const order = await orderOf(client, [[article, 4]], 10);
    const first = await createPartialDeliveryNote(order, { [article]: 1 });
    const second = await createPartialDeliveryNote(order, { [article]: 3 });
    await createInvoiceFromDeliveryNotes(client, [first], [{ delivery_note_id: first, product_id: article, quantity: 1, unit_price: 10 }]);
    expect((await getReport("bl_factures")).rows.map((row) => row.document_number)).toEqual([await numberOf(first)]);
    expect((await getReport("bl_non_factures")).rows.map((row) => row.document_number)).toEqual([await numberOf(second)]);
  });
});

describe("sales order list", () => {
  it("values each order from its lines, without stamp duty, and leaves out cancelled orders", async () => {
    const client = await addClient();
    const article = await addProduct("Vis");
    await orderOf(client, [[article, 1]], 10);
    const cancelled = await orderOf(client, [[article, 2]], 10);
    await db.execute("UPDATE sales_orders SET status = 'cancelled' WHERE id = ?", [cancelled]);
    const list = await getReport("liste_bc");
    expect(list.columns.map((column) => column.header)).toEqual(["Client", "N° BC", "Date", "Total HT", "Total TVA", "Total TTC"]);
    expect(list.rows).toEqual([
      expect.objectContaining({ client_name: "Société Alpha", subtotal: 10, tva_amount: 1.9, total_ttc: 11.9 }),
    ]);
  });
});
