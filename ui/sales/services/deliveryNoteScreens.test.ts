// The services behind the delivery notes page and its dialogs: the list with its invoiced mark,
// finding an order by a typed number, lines grouped per article, and an edit that keeps the
// invoice and the printed note as they were.
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { describe, expect, it } from "vitest";
import { loadPrintDocument } from "../../printing/loadPrintDocument";
import { createDeliveryNote, createPartialDeliveryNote, loadDeliveryNoteForEdit, updateDeliveryNote } from "./deliveryNotes";
import { deliveryNoteListSource } from "./deliveryNoteList";
import { createInvoiceFromDeliveryNote, invoiceDeliveryNote } from "./invoicing";
import { listQuotationLinesByArticle } from "./quotations";
import { createSalesOrder, findSalesOrderByNumber, listSalesOrderLinesByArticle } from "./salesOrders";
import { addClient, addProduct, db, one, orderOf, rows, withSalesHost } from "./testing/salesFixture";

withSalesHost();

describe("the delivery notes list", () => {
  it("marks a note invoiced by each of the three links, names client and warehouse, newest creation first", async () => {
    const client = await addClient("Société Alpha");
    const vis = await addProduct("Vis", { stock: 50 });
    const manual = () => createDeliveryNote(client, [{ product_id: vis, quantity: 1, unit_price: 10 }]);

    const ownLink = await manual();
    await createInvoiceFromDeliveryNote(ownLink);
    const namedBy = await manual();
    await db.execute(
      "INSERT INTO invoices (document_number, client_id, delivery_note_id, date, status, total_amount) VALUES ('FC-09999', ?, ?, '2024-01-01', 'unpaid', 0)",
      [client, namedBy],
    );
    const invoicedOrder = await orderOf(client, [[vis, 4]]);
    const throughOrder = await createPartialDeliveryNote(invoicedOrder, { [vis]: 1 });
    await invoiceDeliveryNote(throughOrder);
    // A second note of the invoiced order counts as invoiced too.
    const sameOrder = await createPartialDeliveryNote(invoicedOrder, { [vis]: 1 });
    const openOrder = await orderOf(client, [[vis, 2]]);
    const ofOpenOrder = await createPartialDeliveryNote(openOrder, { [vis]: 1 });
    const plain = await manual();

    await db.execute("INSERT INTO warehouses (id, name) VALUES (3, 'Dépôt Sud')");
    await db.execute("UPDATE delivery_notes SET warehouse_id = 3 WHERE id = ?", [plain]);
    // Same creation time for all: the id decides, descending.
    await db.execute("UPDATE delivery_notes SET created_at = '2024-05-01 10:00:00'");
    await db.execute("UPDATE delivery_notes SET created_at = '2024-05-02 10:00:00' WHERE id = ?", [ownLink]);

    const listed = await listedRows(deliveryNoteListSource(emptyDocumentFilters(), ""));
    expect(listed.map((row) => [row.id, row.facture_exists])).toEqual([
      [ownLink, true],
      [plain, false],
      [ofOpenOrder, false],
      [sameOrder, true],
      [throughOrder, true],
      [namedBy, true],
    ]);
    expect(listed[1]).toMatchObject({ client_name: "Société Alpha", warehouse_name: "Dépôt Sud", warehouse_id: 3 });
    expect(listed[0].warehouse_name).toBeNull();
  });
});

describe("finding the source of a delivery", () => {
  it("takes the first order by id that the text designates, whatever its status", async () => {
    const client = await addClient("", "Nabil");
    const vis = await addProduct("Vis");
    const [first, second] = [await orderOf(client, [[vis, 1]]), await orderOf(client, [[vis, 1]])];
    await db.execute("UPDATE sales_orders SET status = 'cancelled' WHERE id = ?", [second]);
    const cases: [string, number | null][] = [
      ["00002", second],
      ["bc-00002", second],
      // Orders are searched first: the same normalised number designates the order.
      ["DEV-00002", second],
      ["2", second],
      ["0", first],
      ["BC-00007", null],
      ["  ", null],
    ];
    for (const [text, expected] of cases) {
      expect((await findSalesOrderByNumber(text))?.id ?? null, text).toBe(expected);
    }
    expect(await findSalesOrderByNumber("2")).toMatchObject({ document_number: "BC-00002", client_name: "Nabil", status: "cancelled" });
  });

  it("groups an order's and a quotation's lines per article: quantities summed, prices averaged, by name", async () => {
    const client = await addClient();
    const [vis, clou] = [await addProduct("Vis"), await addProduct("Clou")];
    const orderId = await createSalesOrder({
      client_id: client,
      date: "2024-02-01",
      items: [
        { product_id: vis, quantity: 2, unit_price: 10 },
        { product_id: clou, quantity: 1, unit_price: 3 },
        { product_id: vis, quantity: 3, unit_price: 20 },
      ],
    });
    const grouped = [
      { product_id: clou, product_name: "Clou", quantity: 1, unit_price: 3 },
      { product_id: vis, product_name: "Vis", quantity: 5, unit_price: 15 },
    ];
    expect(await listSalesOrderLinesByArticle(orderId)).toEqual(grouped);
    const [{ quotation_id }] = await rows<{ quotation_id: number }>("SELECT quotation_id FROM sales_orders WHERE id = ?", [
      await orderOf(client, [[vis, 2], [clou, 1], [vis, 3]]),
    ]);
    expect(await listQuotationLinesByArticle(quotation_id)).toEqual([
      { product_id: clou, product_name: "Clou", quantity: 1, unit_price: 10 },
      { product_id: vis, product_name: "Vis", quantity: 5, unit_price: 10 },
    ]);
  });
});

describe("editing a note of an invoiced order", () => {
  it("sends back the prices the note counts at: a new date leaves the invoice and the printed note unchanged, and the order's notes stay", async () => {
    const client = await addClient();
    const vis = await addProduct("Vis", { stock: 10, sellPrice: 99 });
    const orderId = await createSalesOrder({
      client_id: client,
      date: "2024-02-01",
      notes: "Livrer le matin",
      items: [{ product_id: vis, quantity: 3, unit_price: 12.5, tva_rate: 7, remise: 5 }],
    });
    const noteId = await createPartialDeliveryNote(orderId, { [vis]: 3 });
    const invoiceId = await invoiceDeliveryNote(noteId);
    const invoiceState = async () => ({
      invoice: await one("SELECT subtotal, tva_amount, total_amount FROM invoices WHERE id = ?", [invoiceId]),
      lines: await rows("SELECT product_id, quantity, unit_price, tva_rate, remise, total FROM invoice_items WHERE invoice_id = ?", [invoiceId]),
    });
    const before = await invoiceState();
    const printedBefore = (await loadPrintDocument("bon-livraison", noteId)).lines;
    expect(printedBefore).toMatchObject([{ unit_price: 12.5, tva_rate: 7, remise: 5, total: 35.625 }]);

    const loaded = await loadDeliveryNoteForEdit(noteId);
    expect(loaded?.linkedInvoiceId).toBe(invoiceId);
    // "Créer Facture" on a note of an order bills the whole order: the editor says the invoice keeps its lines.
    expect(loaded?.invoiceBillsWholeOrder).toBe(true);
    expect(loaded?.items).toMatchObject([{ product_id: vis, quantity: 3, unit_price: 12.5, tva_rate: 7, remise: 5, is_service: false }]);
    const items = (loaded?.items ?? []).map(({ product_id, quantity, unit_price, tva_rate, remise }) => ({ product_id, quantity, unit_price, tva_rate, remise }));
    await updateDeliveryNote(noteId, { client_id: client, date: "2024-06-30", items });

    expect(await invoiceState()).toEqual(before);
    expect((await loadPrintDocument("bon-livraison", noteId)).lines).toEqual(printedBefore);
    expect(await one("SELECT date, notes FROM delivery_notes WHERE id = ?", [noteId])).toEqual({ date: "2024-06-30", notes: "Livrer le matin" });
  });
});
