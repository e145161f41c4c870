import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { describe, expect, it } from "vitest";
import { recordInvoicePayment } from "../../treasury/payments/invoicePayments";
import { createDeliveryNote, createPartialDeliveryNote } from "./deliveryNotes";
import { deliveryNoteListSource } from "./deliveryNoteList";
import { loadInvoiceDetails } from "./invoiceChanges";
import {
  createInvoiceFromDeliveryNotes,
  getDeliveryNoteLinesForInvoicing,
  invoiceDeliveryNote,
  listInvoiceableDeliveryNotes,
} from "./invoicing";
import {
  addClient,
  addProduct,
  db,
  dropFailure,
  expectRefusedUnchanged,
  injectFailure,
  one,
  orderOf,
  rows,
  stockOf,
  withSalesHost,
} from "./testing/salesFixture";

withSalesHost();

describe("the whole sales chain", () => {
  it("quotation → order → two partial deliveries → one invoice → payment", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10, sellPrice: 99 });
    const b = await addProduct("Pose", { isService: true });
    const orderId = await orderOf(client, [
      [a, 6],
      [b, 1],
    ]);
    const first = await createPartialDeliveryNote(orderId, { [a]: 4 });
    const second = await createPartialDeliveryNote(orderId, { [a]: 2, [b]: 1 });
    expect((await one("SELECT status FROM sales_orders WHERE id = ?", [orderId])).status).toBe("delivered");
    expect(await stockOf(a)).toBe(4);

    // The order's lines are priced 10.000: the notes' bare lines take that price, not the articles'.
    expect((await listInvoiceableDeliveryNotes(client)).map((note) => [note.id, note.line_count, note.total_ht])).toEqual([
      [second, 2, 2 * 10 + 10],
      [first, 1, 4 * 10],
    ]);
    // The editor offers the notes' lines at the order's prices; the user sets 12.500 on the goods.
    const offered = await getDeliveryNoteLinesForInvoicing([first, second, "x"]);
    expect(offered.map((line) => [line.delivery_note_id, line.product_id, line.quantity, line.unit_price, line.tva_rate, line.is_service])).toEqual([
      [first, a, 4, 10, 19, false],
      [second, a, 2, 10, 19, false],
      [second, b, 1, 10, 19, true],
    ]);
    const lines = offered.map((line) => ({ ...line, unit_price: line.is_service ? line.unit_price : 12.5 }));
    const invoiceId = await createInvoiceFromDeliveryNotes(client, [second, first, first], lines, { date: "2024-02-15" });

    const invoice = await one("SELECT * FROM invoices WHERE id = ?", [invoiceId]);
    // 4 × 12.5 + 2 × 12.5 + 10 = 85 HT; TVA line by line 9.5 + 4.75 + 1.9 = 16.15; stamp 1.
    // Both notes are of one order: the invoice records it, and bills only those notes.
    expect(invoice).toMatchObject({ document_number: "FC-00001", client_id: client, delivery_note_id: second, sales_order_id: orderId, from_delivery_notes: 1 });
    expect(invoice).toMatchObject({ date: "2024-02-15", status: "unpaid", subtotal: 85, tva_amount: 16.15, timbre_fiscal: 1, total_amount: 102.15 });
    expect(invoice.tva_rate).toBeCloseTo(0.19, 12);
    expect(await rows("SELECT invoice_id FROM delivery_notes ORDER BY id")).toEqual([{ invoice_id: invoiceId }, { invoice_id: invoiceId }]);
    expect(await listInvoiceableDeliveryNotes(client)).toEqual([]);
    expect(await stockOf(a)).toBe(4); // invoicing moves no stock

    const payment = { invoiceId, clientId: client, clientName: "Société Alpha", invoiceNumber: "FC-00001", date: "2024-02-20" } as const;
    await recordInvoicePayment({ ...payment, amount: 50, paymentMethod: "cash" });
    expect(await one("SELECT paid_amount, status FROM invoices WHERE id = ?", [invoiceId])).toEqual({ paid_amount: 50, status: "partially_paid" });
    await recordInvoicePayment({ ...payment, amount: 52.15, paymentMethod: "cash" });
    expect(await one("SELECT paid_amount, status FROM invoices WHERE id = ?", [invoiceId])).toEqual({ paid_amount: 102.15, status: "paid" });
  });
});

describe("invoicing several delivery notes", () => {
  async function twoNotes() {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const first = await createDeliveryNote(client, [{ product_id: a, quantity: 1, unit_price: 10, tva_rate: 19 }]);
    const second = await createDeliveryNote(client, [{ product_id: a, quantity: 2, unit_price: 10, tva_rate: 19 }]);
    const line = (noteId: number, quantity: number) => ({ delivery_note_id: noteId, product_id: a, quantity, unit_price: 10, tva_rate: 19 });
    return { client, a, first, second, lines: [line(first, 1), line(second, 2)] };
  }

  it("refuses before anything is written or any number drawn", async () => {
    const { client, a, first, second, lines } = await twoNotes();
    const other = await addClient("Société Beta");
    const foreign = await createDeliveryNote(other, [{ product_id: a, quantity: 1 }]);
    const cancelled = await createDeliveryNote(client, [{ product_id: a, quantity: 1 }]);
    await db.execute("UPDATE delivery_notes SET status = 'cancelled' WHERE id = ?", [cancelled]);
    const refuse = (ids: unknown[], given: typeof lines, message: string, clientId = client) =>
      expectRefusedUnchanged(() => createInvoiceFromDeliveryNotes(clientId, ids, given), message);

    await refuse([first], lines, "Client invalide.", 0);
    await refuse([0, "x"], lines, "Sélectionnez au moins un bon de livraison.");
    await refuse([first], [], "Aucune ligne article : impossible de créer la facture.");
    await refuse([first, 9999], lines, "Un ou plusieurs bons de livraison sont introuvables.");
    await refuse([first, foreign], lines, "Le bon de livraison BL-00003 n'appartient pas au client sélectionné.");
    await refuse([cancelled], lines, "Le bon de livraison BL-00004 est annulé.");
    await refuse([first], lines, "Une ligne référence un BL non sélectionné.");
    await refuse([first, second], [{ ...lines[0], quantity: 0 }], "Quantité invalide sur une ligne.");
    await refuse([first, second], [{ ...lines[0], unit_price: -1 }], "Prix unitaire invalide sur une ligne.");
    // Lines read for another set of notes, or for a note as it was before a change.
    const stale = "Les lignes envoyées ne correspondent pas au bon de livraison BL-00002 : rechargez ses lignes puis réessayez.";
    await refuse([first, second], [lines[0]], stale);
    await refuse([first, second], [lines[0], { ...lines[1], quantity: 1 }], stale);
    await refuse([first, second], [...lines, { ...lines[1] }], stale);

    await createInvoiceFromDeliveryNotes(client, [first], [lines[0]]);
    await refuse([first, second], lines, "Le bon de livraison BL-00001 est déjà rattaché à une facture.");
    await db.execute("UPDATE delivery_notes SET invoice_id = NULL WHERE id = ?", [first]);
    await refuse([first, second], lines, "Le bon de livraison BL-00001 est déjà rattaché à la facture FC-00001.");
  });

  it("refuses a note whose sales order already has an invoice", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const orderId = await orderOf(client, [[a, 2]]);
    const noteId = await createPartialDeliveryNote(orderId, { [a]: 1 });
    const other = await createPartialDeliveryNote(orderId, { [a]: 1 });
    await invoiceDeliveryNote(other);
    await expectRefusedUnchanged(
      () => createInvoiceFromDeliveryNotes(client, [noteId], [{ delivery_note_id: noteId, product_id: a, quantity: 1, unit_price: 1 }]),
      "Le bon de commande lié à BL-00001 a déjà une facture (FC-00001).",
    );
  });

  // Each failure comes after the invoice insert; it leaves nothing, the drawn number included.
  const failures: [string, () => Promise<void>, string | RegExp][] = [
    ["inserting a line", () => injectFailure("invoice_items", "INSERT"), "injected failure"],
    ["linking the second note", () => injectFailure("delivery_notes", "UPDATE", "NEW.invoice_id IS NOT NULL AND OLD.document_number = 'BL-00002'"), "injected failure"],
    [
      "a note taken by another invoice meanwhile",
      async () => {
        const client = await one<{ client_id: number }>("SELECT client_id FROM delivery_notes LIMIT 1");
        const other = await db.execute("INSERT INTO invoices (document_number, client_id, date) VALUES ('FC-OTHER', ?, '2024-01-01')", [
          client.client_id,
        ]);
        await db.execute(
          `CREATE TRIGGER injected_failure_1 AFTER INSERT ON invoice_items BEGIN
             UPDATE delivery_notes SET invoice_id = ${other.lastInsertId} WHERE document_number = 'BL-00002'; END`,
        );
      },
      "Conflit : le bon de livraison BL-00002 a été rattaché à une autre facture pendant l'opération.",
    ],
  ];
  it.each(failures)("leaves no invoice, no lines and no links when %s fails", async (_name, inject, message) => {
    const { client, first, second, lines } = await twoNotes();
    await inject();
    await expectRefusedUnchanged(() => createInvoiceFromDeliveryNotes(client, [first, second], lines), message);
    await dropFailure();
    await db.execute("DELETE FROM invoices WHERE document_number = 'FC-OTHER'");
    await db.execute("UPDATE delivery_notes SET invoice_id = NULL");
    const invoiceId = await createInvoiceFromDeliveryNotes(client, [first, second], lines);
    expect((await one("SELECT document_number FROM invoices WHERE id = ?", [invoiceId])).document_number).toBe("FC-00001");
  });
});

// An order of 4 delivered in several notes, billed by the editor and by "Créer Facture" in either
// order: each delivered unit is billed once, each note by one invoice.
describe("an order delivered in several notes", () => {
  type Notes = { client: number; notes: number[] };
  const fromEditor = async ({ client, notes }: Notes, indexes: number[]) => {
    const ids = indexes.map((i) => notes[i]);
    return createInvoiceFromDeliveryNotes(client, ids, await getDeliveryNoteLinesForInvoicing(ids));
  };
  const roads: [string, number[], (given: Notes) => Promise<void>][] = [
    ["the editor on the note of 1, then Créer Facture on the note of 3", [1, 3], async (given) => {
      await fromEditor(given, [0]);
      await invoiceDeliveryNote(given.notes[1]);
    }],
    ["the editor on the note of 3, then Créer Facture on the note of 1", [1, 3], async (given) => {
      await fromEditor(given, [1]);
      await invoiceDeliveryNote(given.notes[0]);
    }],
    ["Créer Facture on the note of 3, then the editor on the note of 1", [1, 3], async (given) => {
      await invoiceDeliveryNote(given.notes[1]);
      await expect(fromEditor(given, [0])).rejects.toThrow("Le bon de commande lié à BL-00001 a déjà une facture (FC-00001).");
    }],
    ["Créer Facture on both notes", [1, 3], async (given) => {
      await invoiceDeliveryNote(given.notes[0]);
      await invoiceDeliveryNote(given.notes[1]);
    }],
    ["the editor on the first of three notes, then Créer Facture on the second", [1, 1, 2], async (given) => {
      await fromEditor(given, [0]);
      await invoiceDeliveryNote(given.notes[1]);
    }],
    ["the editor on two of three notes, then on the third", [1, 1, 2], async (given) => {
      await fromEditor(given, [0, 2]);
      await fromEditor(given, [1]);
    }],
  ];
  it.each(roads)("%s", async (_road, deliveries, road) => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const orderId = await orderOf(client, [[a, 4]]);
    const notes: number[] = [];
    for (const quantity of deliveries) notes.push(await createPartialDeliveryNote(orderId, { [a]: quantity }));
    await road({ client, notes });

    expect(await one("SELECT SUM(quantity) AS billed FROM invoice_items WHERE product_id = ?", [a])).toEqual({ billed: 4 });
    const invoices = await rows<{ id: number }>("SELECT id FROM invoices ORDER BY id");
    const billedBy = new Map<number, number[]>();
    for (const { id } of invoices) {
      for (const note of (await loadInvoiceDetails(id))!.deliveryNotes) billedBy.set(note.id, [...(billedBy.get(note.id) ?? []), id]);
    }
    expect(notes.map((note) => billedBy.get(note)?.length)).toEqual(notes.map(() => 1));
    expect((await listedRows(deliveryNoteListSource(emptyDocumentFilters(), ""))).map((row) => row.facture_exists)).toEqual(notes.map(() => true));
    expect(await listInvoiceableDeliveryNotes(client)).toEqual([]);
    // "Créer Facture" again makes nothing.
    for (const note of notes) expect(billedBy.get(note)).toContain(await invoiceDeliveryNote(note));
    expect(await rows("SELECT id FROM invoices ORDER BY id")).toEqual(invoices);
  });

  it("records the order on an invoice of its notes, which bills only those notes", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const orderId = await orderOf(client, [[a, 4]], 12);
    const first = await createPartialDeliveryNote(orderId, { [a]: 1 });
    const second = await createPartialDeliveryNote(orderId, { [a]: 3 });
    const fromNotes = await fromEditor({ client, notes: [first] }, [0]);
    expect(await one("SELECT sales_order_id, delivery_note_id FROM invoices WHERE id = ?", [fromNotes])).toEqual({
      sales_order_id: orderId,
      delivery_note_id: first,
    });
    expect((await listInvoiceableDeliveryNotes(client)).map((note) => note.id)).toEqual([second]);
    const rest = await invoiceDeliveryNote(second);
    // The rest is billed at the order's price, as the note's lines count.
    expect(await one("SELECT sales_order_id, delivery_note_id, subtotal FROM invoices WHERE id = ?", [rest])).toEqual({
      sales_order_id: orderId,
      delivery_note_id: second,
      subtotal: 36,
    });
    expect(await rows("SELECT invoice_id FROM delivery_notes ORDER BY id")).toEqual([{ invoice_id: fromNotes }, { invoice_id: rest }]);
  });
});

describe("invoicing one delivery note", () => {
  it("answers the existing invoice, else invoices the order, else the note at the articles' prices", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10, sellPrice: 20 });
    const manual = await createDeliveryNote(client, [{ product_id: a, quantity: 2 }]);
    await db.execute("UPDATE delivery_note_items SET unit_price = NULL, tva_rate = NULL WHERE delivery_note_id = ?", [manual]);
    const alone = await invoiceDeliveryNote(manual);
    // 2 × 20 = 40 HT at 19 %, stamp 1.
    expect(await one("SELECT subtotal, tva_amount, total_amount, delivery_note_id, status, paid_amount FROM invoices WHERE id = ?", [alone])).toEqual({
      subtotal: 40,
      tva_amount: 7.6,
      total_amount: 48.6,
      delivery_note_id: manual,
      status: "unpaid",
      paid_amount: 0,
    });
    expect(await invoiceDeliveryNote(manual)).toBe(alone);

    const orderId = await orderOf(client, [[a, 3]], 11);
    await db.execute("UPDATE sales_orders SET status = 'cancelled' WHERE id = ?", [orderId]);
    const first = await createPartialDeliveryNote(orderId, { [a]: 1 });
    const second = await createPartialDeliveryNote(orderId, { [a]: 1 });
    const fromOrder = await invoiceDeliveryNote(second);
    expect(await one("SELECT subtotal, total_amount, delivery_note_id, sales_order_id FROM invoices WHERE id = ?", [fromOrder])).toEqual({
      subtotal: 33,
      total_amount: 40.27,
      delivery_note_id: second,
      sales_order_id: orderId,
    });
    expect((await one("SELECT status FROM sales_orders WHERE id = ?", [orderId])).status).toBe("delivered");
    expect(await invoiceDeliveryNote(first)).toBe(fromOrder);
    expect(await rows("SELECT invoice_id FROM delivery_notes WHERE sales_order_id = ?", [orderId])).toEqual([
      { invoice_id: null },
      { invoice_id: null },
    ]);
    await expect(invoiceDeliveryNote(9999)).rejects.toThrow("Bon de livraison introuvable");
  });
});
