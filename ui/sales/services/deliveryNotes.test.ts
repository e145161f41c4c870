import { describe, expect, it } from "vitest";
import {
  checkOrderStockShortfall,
  checkStockShortfall,
  createDeliveryNote,
  createDeliveryNoteFromSalesOrder,
  createPartialDeliveryNote,
  deleteDeliveryNote,
  loadDeliveryNoteForEdit,
  updateDeliveryNote,
} from "./deliveryNotes";
import { createInvoiceFromSalesOrder } from "./invoicing";
import {
  addClient,
  addProduct,
  counterOf,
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

const movements = (noteId: number) =>
  rows("SELECT product_id, type, quantity, source, warehouse_id, notes FROM stock_movements WHERE reference_id = ? ORDER BY id", [noteId]);

describe("manual delivery notes", () => {
  it("refuses bad input before drawing a number", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const cases: [number, { product_id: number; quantity: number }[], string][] = [
      [0, [{ product_id: product, quantity: 1 }], "Client invalide."],
      [client, [], "Veuillez ajouter au moins un produit."],
      [client, [{ product_id: -1, quantity: 1 }], "Produit invalide dans la liste."],
      [client, [{ product_id: product, quantity: 0.7 }], "Quantité invalide : utilisez un entier strictement positif."],
      [client, [{ product_id: 9999, quantity: 1 }], "Produit introuvable (id 9999)."],
    ];
    for (const [clientId, lines, message] of cases) {
      await expectRefusedUnchanged(() => createDeliveryNote(clientId, lines), message);
    }
    await expectRefusedUnchanged(
      () => createDeliveryNote(client, [{ product_id: product, quantity: 1, unit_price: "abc" as unknown as number }]),
      "Prix unitaire invalide sur une ligne.",
    );
  });

  it("books one exit per non-service line, finalizes and keeps the given price, rate and clamped discount", async () => {
    const client = await addClient();
    const product = await addProduct("Vis", { stock: 10 });
    const service = await addProduct("Pose", { isService: true });
    const noteId = await createDeliveryNote(
      client,
      [
        { product_id: product, quantity: 2.9, unit_price: 12.3456, tva_rate: 7, remise: 150 },
        { product_id: product, quantity: 3 },
        { product_id: service, quantity: 1 },
      ],
      { warehouseId: 5, date: "2024-02-02", notes: "Livré" },
    );
    const note = await one("SELECT * FROM delivery_notes WHERE id = ?", [noteId]);
    expect(note).toMatchObject({ document_number: "BL-00001", status: "finalized", date: "2024-02-02", notes: "Livré" });
    // Simple stock mode: the warehouse passed is not stored.
    expect(note).toMatchObject({ warehouse_id: null, sales_order_id: null, invoice_id: null });
    expect(String(note.finalized_at)).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(await rows("SELECT product_id, quantity, unit_price, tva_rate, remise FROM delivery_note_items ORDER BY id")).toEqual([
      { product_id: product, quantity: 2, unit_price: 12.346, tva_rate: 7, remise: 100 },
      { product_id: product, quantity: 3, unit_price: 0, tva_rate: 0, remise: 0 },
      { product_id: service, quantity: 1, unit_price: 0, tva_rate: 0, remise: 0 },
    ]);
    expect(await movements(noteId)).toEqual([
      { product_id: product, type: "OUT", quantity: 2, source: "bl", warehouse_id: null, notes: null },
      { product_id: product, type: "OUT", quantity: 3, source: "bl", warehouse_id: null, notes: null },
    ]);
    expect(await stockOf(product)).toBe(5);
  });

  it("stores the warehouse on the note and its movements in the advanced mode", async () => {
    await db.execute("UPDATE company_settings SET value = '1' WHERE key = 'number_of_warehouses'");
    const warehouse = (await db.execute("INSERT INTO warehouses (name) VALUES ('W1')")).lastInsertId;
    const client = await addClient();
    const product = await addProduct("Vis");
    const noteId = await createDeliveryNote(client, [{ product_id: product, quantity: 1 }], { warehouseId: warehouse });
    expect((await one("SELECT warehouse_id FROM delivery_notes WHERE id = ?", [noteId])).warehouse_id).toBe(warehouse);
    expect((await movements(noteId)).map((m) => m.warehouse_id)).toEqual([warehouse]);
  });
});

describe("deliveries of a sales order", () => {
  it("delivers in parts up to the remaining quantity and moves the order to confirmed, then delivered", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 20 });
    const b = await addProduct("Écrou", { stock: 20 });
    const orderId = await orderOf(client, [
      [a, 5],
      [b, 2],
      [a, 1],
    ]);
    await expectRefusedUnchanged(() => createPartialDeliveryNote(orderId, { [a]: 0, [b]: "0" }), "Indiquez au moins une quantité à livrer supérieure à 0.");
    await expectRefusedUnchanged(() => createPartialDeliveryNote(orderId, { [a]: -1 }), "Quantité invalide.");
    await expectRefusedUnchanged(() => createPartialDeliveryNote(orderId, { 9999: 1 }), "Produit absent du bon de commande (id 9999).");
    await expectRefusedUnchanged(() => createPartialDeliveryNote(orderId, { [a]: 7 }), "Quantité trop élevée (reste à livrer : 6).");

    const first = await createPartialDeliveryNote(orderId, new Map([[b, 1], [a, 4.8]]));
    expect(await rows("SELECT product_id, quantity, unit_price, tva_rate FROM delivery_note_items WHERE delivery_note_id = ? ORDER BY id", [first])).toEqual([
      { product_id: a, quantity: 4, unit_price: null, tva_rate: null },
      { product_id: b, quantity: 1, unit_price: null, tva_rate: null },
    ]);
    expect((await one("SELECT status FROM sales_orders WHERE id = ?", [orderId])).status).toBe("confirmed");
    await expectRefusedUnchanged(() => createPartialDeliveryNote(orderId, { [a]: 3 }), "Quantité trop élevée (reste à livrer : 2).");

    const second = await createPartialDeliveryNote(orderId, { [a]: 2, [b]: 1 });
    expect((await one("SELECT status FROM sales_orders WHERE id = ?", [orderId])).status).toBe("delivered");
    expect(await one("SELECT document_number, sales_order_id, client_id FROM delivery_notes WHERE id = ?", [second])).toEqual({
      document_number: "BL-00002",
      sales_order_id: orderId,
      client_id: client,
    });
    expect([await stockOf(a), await stockOf(b)]).toEqual([14, 18]);
  });

  it("delivers the whole order each time, and an order without lines gives an empty finalized note", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 1 });
    const orderId = await orderOf(client, [[a, 3]]);
    expect(await checkOrderStockShortfall(orderId)).toEqual([
      { product_id: a, product_name: "Vis", requested_quantity: 3, current_stock: 1, resulting_stock: -2 },
    ]);
    await createDeliveryNoteFromSalesOrder(orderId);
    expect((await one("SELECT status FROM sales_orders WHERE id = ?", [orderId])).status).toBe("delivered");
    await createDeliveryNoteFromSalesOrder(orderId);
    expect(await stockOf(a)).toBe(-5);

    const empty = await orderOf(client, [[a, 1]]);
    await db.execute("DELETE FROM sales_order_items WHERE sales_order_id = ?", [empty]);
    const noteId = await createDeliveryNoteFromSalesOrder(empty);
    expect(await one("SELECT status FROM delivery_notes WHERE id = ?", [noteId])).toEqual({ status: "finalized" });
    await expect(createDeliveryNoteFromSalesOrder(9999)).rejects.toThrow("Bon de commande introuvable");
  });

  it("reports shortfalls per article, skipping services and empty quantities", async () => {
    const a = await addProduct("Vis", { stock: 2 });
    const service = await addProduct("Pose", { isService: true });
    expect(await checkStockShortfall({ [a]: 3.9, [service]: 5, 9999: 1, x: 4, [a + 100]: 0 })).toEqual([
      { product_id: a, product_name: "Vis", requested_quantity: 3, current_stock: 2, resulting_stock: -1 },
      { product_id: 9999, product_name: "Produit 9999", requested_quantity: 1, current_stock: 0, resulting_stock: -1 },
    ]);
  });
});

describe("rewriting and deleting delivery notes", () => {
  it("reverses then books again a finalized note, keeps its notes when none are given; a pending note moves no stock", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const noteId = await createDeliveryNote(client, [{ product_id: a, quantity: 5 }], { notes: "À garder" });
    await updateDeliveryNote(noteId, { client_id: client, date: "2024-04-01", items: [{ product_id: a, quantity: 3, unit_price: 4 }] });
    const text = `Correction modification BL #${noteId}`;
    expect((await movements(noteId)).slice(1)).toEqual([
      { product_id: a, type: "IN", quantity: 5, source: "bl", warehouse_id: null, notes: text },
      { product_id: a, type: "OUT", quantity: 3, source: "bl", warehouse_id: null, notes: text },
    ]);
    expect(await stockOf(a)).toBe(7);
    const loaded = await loadDeliveryNoteForEdit(noteId);
    expect(loaded?.header).toMatchObject({ notes: "À garder", date: "2024-04-01", status: "finalized", societe: "Société Alpha" });
    expect(loaded?.items).toMatchObject([{ product_id: a, quantity: 3, unit_price: 4, product_name: "Vis", is_service: false }]);
    expect(loaded).toMatchObject({ linesLocked: false, linkedInvoiceId: null });
    await updateDeliveryNote(noteId, { client_id: client, date: "2024-04-01", notes: "", items: [{ product_id: a, quantity: 3 }] });
    expect((await one("SELECT notes FROM delivery_notes WHERE id = ?", [noteId])).notes).toBe("");

    await db.execute("UPDATE delivery_notes SET status = 'pending' WHERE id = ?", [noteId]);
    const before = (await movements(noteId)).length;
    await updateDeliveryNote(noteId, { client_id: client, date: "2024-04-02", items: [{ product_id: a, quantity: 9 }] });
    expect((await movements(noteId)).length).toBe(before);

    await expectRefusedUnchanged(() => updateDeliveryNote(noteId, { client_id: client, date: "x", items: [] }), "Ajoutez au moins un article.");
    await expectRefusedUnchanged(
      () => updateDeliveryNote(noteId, { client_id: client, date: "x", items: [{ product_id: a, quantity: 0 }] }),
      "Quantité invalide sur une ligne.",
    );
    await expectRefusedUnchanged(() => updateDeliveryNote(9999, { client_id: client, date: "x", items: [] }), "Bon de livraison introuvable.");
  });

  it("gives a finalized note's stock back exactly once, even when retried after a failure", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    await createDeliveryNote(client, [{ product_id: a, quantity: 1 }]);
    const noteId = await createDeliveryNote(client, [{ product_id: a, quantity: 4 }]);
    expect(await stockOf(a)).toBe(5);

    await injectFailure("delivery_notes", "DELETE");
    await expectRefusedUnchanged(() => deleteDeliveryNote(noteId), "injected failure");
    await dropFailure();
    expect(await stockOf(a)).toBe(5);

    await deleteDeliveryNote(noteId);
    expect(await stockOf(a)).toBe(9);
    expect(await rows("SELECT type, quantity, notes FROM stock_movements WHERE reference_id = ? AND type = 'IN'", [noteId])).toEqual([
      { type: "IN", quantity: 4, notes: "Annulation suppression BL BL-00002" },
    ]);
    expect(await counterOf("bl_document_counter")).toBe(1);
    await expectRefusedUnchanged(() => deleteDeliveryNote(noteId), "Bon de livraison introuvable.");
  });

  it("refuses to delete a note whose sales order has an invoice, even when the note is not linked", async () => {
    const client = await addClient();
    const a = await addProduct("Vis", { stock: 10 });
    const orderId = await orderOf(client, [[a, 2]]);
    const noteId = await createPartialDeliveryNote(orderId, { [a]: 1 });
    await createInvoiceFromSalesOrder(orderId);
    await expectRefusedUnchanged(
      () => deleteDeliveryNote(noteId),
      "Suppression interdite : ce bon de livraison est rattaché à une facture client.",
    );
  });
});
