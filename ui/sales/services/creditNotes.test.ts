import { beforeEach, describe, expect, it } from "vitest";
import { assertStockInvariants } from "../../articles/services/testing/stockInvariants";
import { addClient, expectNothingWrittenWhenFailing } from "../../treasury/testing/fixture";
import {
  createCreditNote,
  deleteCreditNote,
  getCreditedQuantities,
  getCreditNote,
  getCreditNoteItems,
  updateCreditNote,
} from "./creditNotes";
import { listedRows } from "../../data/testing/listedRows";
import { creditNoteListSource, emptyCreditNoteFilters } from "./creditNoteList";
import { addArticle, addInvoiceWithLines, db, stockOf, withCreditNoteHost } from "./testing/creditNoteFixture";

withCreditNoteHost();

let clientId: number;
let widget: number;
let service: number;
let invoiceId: number;
let widgetLine: number;
let serviceLine: number;

beforeEach(async () => {
  clientId = await addClient(db);
  widget = await addArticle(db, "Widget");
  service = await addArticle(db, "Pose", true);
  const invoice = await addInvoiceWithLines(db, clientId, "FC-00042", [
    { productId: widget, quantity: 3, unitPrice: 10, tvaRate: 19, remise: 10 },
    { productId: service, quantity: 1, unitPrice: 50, tvaRate: 7 },
  ], { delivered: true });
  invoiceId = invoice.invoiceId;
  [widgetLine, serviceLine] = invoice.lineIds;
});

const line = (invoice_item_id: number, quantity: number, return_to_stock = true) => ({ invoice_item_id, quantity, return_to_stock });
const listed = () => listedRows(creditNoteListSource(emptyCreditNoteFilters(), db));
const numbers = async () => (await listed()).map((note) => note.document_number).sort();
const refusal = (promise: Promise<unknown>) => promise.then(() => "accepted", (error: Error) => error.message);

describe("credit note numbers", () => {
  it("numbers the credit notes of an invoice in sequence and reuses the number of a deleted last one", async () => {
    await deleteCreditNote(await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db), db);
    const first = await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    expect(await numbers()).toEqual(["FA-00042-01"]);
    await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    expect(await numbers()).toEqual(["FA-00042-01", "FA-00042-02"]);
    await deleteCreditNote(first, db);
    const third = await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    // The sequence follows the largest remaining one; 01 is free again only once 02 is gone too.
    expect((await getCreditNote(third, db))?.document_number).toBe("FA-00042-03");
  });
});

describe("createCreditNote", () => {
  it("credits part of an invoice line, then the rest, and refuses one unit more", async () => {
    const first = await createCreditNote({ invoiceId, date: "2024-03-05", lines: [line(widgetLine, 2.7)] }, db);
    expect(await getCreditedQuantities(invoiceId, null, db)).toEqual(new Map([[widgetLine, 2], [serviceLine, 0]]));
    await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    expect(await refusal(createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db))).toBe(
      "Quantité avoir trop élevée pour « Widget ». Maximum disponible : 0.",
    );

    // 2 × 10 at 10 % off = 18.000 HT, TVA 19 % 3.420, no stamp.
    expect(await getCreditNote(first, db)).toMatchObject({
      document_number: "FA-00042-01",
      client_id: clientId,
      client_name: "Société Alpha",
      invoice_id: invoiceId,
      invoice_document_number: "FC-00042",
      date: "2024-03-05",
      status: "available",
      subtotal: 18,
      tva_amount: 3.42,
      total_amount: 21.42,
      used_amount: 0,
      refunded_amount: 0,
      available_amount: 21.42,
      notes: null,
    });
    const [stored] = await db.select("SELECT amount, tva_rate, avoir_sequence, flow_suffix_norm FROM credit_notes WHERE id = ?", [first]);
    expect(stored).toEqual({ amount: 21.42, tva_rate: 3.42 / 18, avoir_sequence: 1, flow_suffix_norm: "42" });
    expect(await getCreditNoteItems(first, db)).toMatchObject([
      { product_id: widget, product_name: "Widget", quantity: 2, unit_price: 10, tva_rate: 19, remise: 10, return_to_stock: 1, total: 18 },
    ]);
  });

  it("sums the lines asked for one invoice line before comparing them with what remains", async () => {
    await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    expect(await refusal(createCreditNote({ invoiceId, lines: [line(widgetLine, 1), line(widgetLine, 2)] }, db))).toBe(
      "Quantité avoir trop élevée pour « Widget ». Maximum disponible : 2.",
    );
    expect(await numbers()).toEqual(["FA-00042-01"]);
    await createCreditNote({ invoiceId, lines: [line(widgetLine, 1), line(widgetLine, 1)] }, db);
    expect(await getCreditedQuantities(invoiceId, null, db)).toEqual(new Map([[widgetLine, 3], [serviceLine, 0]]));
  });

  it.each([
    [{ invoiceId: 0, lines: [{ invoice_item_id: 1, quantity: 1, return_to_stock: false }] }, "Facture client invalide."],
    [{ invoiceId: Number.NaN, lines: [] }, "Facture client invalide."],
    [{ invoiceId: 1, lines: [] }, "Ajoutez au moins une ligne à l'avoir."],
    [{ invoiceId: 999999, lines: [{ invoice_item_id: 1, quantity: 1, return_to_stock: false }] }, "Facture introuvable."],
  ])("refuses %o", async (input, message) => {
    expect(await refusal(createCreditNote(input, db))).toBe(message);
  });

  it("refuses a line absent from the invoice and a quantity below one unit, writing nothing", async () => {
    const other = await addInvoiceWithLines(db, clientId, "FC-00043", [{ productId: widget, quantity: 5, unitPrice: 1 }]);
    expect(await refusal(createCreditNote({ invoiceId, lines: [line(widgetLine, 1), line(other.lineIds[0], 1)] }, db))).toBe(
      "Ligne invalide : produit absent de la facture d'origine.",
    );
    expect(await refusal(createCreditNote({ invoiceId, lines: [line(widgetLine, 0.4)] }, db))).toBe(
      "Quantité invalide pour « Widget » : utilisez un entier strictement positif.",
    );
    expect(await numbers()).toEqual([]);
    expect(await stockOf(db, widget)).toBe(0);
  });

  it("books a return for goods only, and nothing when a late step fails", async () => {
    await expectNothingWrittenWhenFailing(db, "stock_movements", "INSERT", () =>
      createCreditNote({ invoiceId, lines: [line(widgetLine, 2), line(serviceLine, 1)] }, db),
    );
    const id = await createCreditNote({ invoiceId, lines: [line(widgetLine, 2), line(serviceLine, 1)] }, db);
    expect((await getCreditNoteItems(id, db)).map((item) => [item.product_id, item.return_to_stock, item.is_service])).toEqual([
      [widget, 1, 0],
      [service, 0, 1],
    ]);
    expect(await db.select("SELECT product_id, type, quantity, source, reference_id, warehouse_id, notes FROM stock_movements WHERE source = 'avoir'")).toEqual([
      { product_id: widget, type: "IN", quantity: 2, source: "avoir", reference_id: id, warehouse_id: null, notes: "Retour suite à FA-00042-01" },
    ]);
    // 2 × 9 = 18 at 19 % and 50 at 7 %: TVA 3.42 + 3.5.
    expect(await getCreditNote(id, db)).toMatchObject({ subtotal: 68, tva_amount: 6.92, total_amount: 74.92 });
    await assertStockInvariants(db);
  });

  it("sends returns to the default warehouse in the advanced stock mode", async () => {
    await db.execute("UPDATE company_settings SET value = '2' WHERE key = 'number_of_warehouses'");
    const warehouse = (await db.execute("INSERT INTO warehouses (name) VALUES ('Dépôt')")).lastInsertId;
    await db.execute(
      "INSERT INTO company_settings (key, value) VALUES ('default_warehouse_id', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      [String(warehouse)],
    );
    try {
      await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
      expect(await db.select("SELECT warehouse_id FROM stock_movements WHERE source = 'avoir'")).toEqual([{ warehouse_id: warehouse }]);
    } finally {
      await db.execute("DELETE FROM stock_movements");
      await db.execute("DELETE FROM warehouses");
      await db.execute("UPDATE company_settings SET value = '' WHERE key = 'default_warehouse_id'");
    }
  });
});

describe("updateCreditNote and deleteCreditNote", () => {
  it("keeps returned quantities in stock exactly once through a change and a deletion", async () => {
    const id = await createCreditNote({ invoiceId, lines: [line(widgetLine, 3)] }, db);
    expect(await stockOf(db, widget)).toBe(3);

    await updateCreditNote(id, { date: "2024-03-09", lines: [line(widgetLine, 1)] }, db);
    expect(await stockOf(db, widget)).toBe(1);
    expect(await db.select("SELECT type, quantity, notes FROM stock_movements WHERE source = 'avoir' ORDER BY id")).toEqual([
      { type: "IN", quantity: 3, notes: "Retour suite à FA-00042-01" },
      { type: "OUT", quantity: 3, notes: "Annulation ligne avant modification FA-00042-01" },
      { type: "IN", quantity: 1, notes: "Retour suite à FA-00042-01" },
    ]);
    // The note's own earlier quantity does not count against it: all 3 units are creditable again.
    await updateCreditNote(id, { lines: [line(widgetLine, 3, false)] }, db);
    expect(await stockOf(db, widget)).toBe(0);
    await updateCreditNote(id, { lines: [line(widgetLine, 2)] }, db);
    expect(await getCreditNote(id, db)).toMatchObject({ status: "available", subtotal: 18, total_amount: 21.42 });

    await deleteCreditNote(id, db);
    expect(await stockOf(db, widget)).toBe(0);
    const movements = await db.select<{ notes: string }>("SELECT notes FROM stock_movements ORDER BY id DESC LIMIT 1");
    expect(movements[0].notes).toBe("Annulation suppression avoir FA-00042-01");
    expect(await listed()).toEqual([]);
    expect(await db.select("SELECT * FROM credit_note_items")).toEqual([]);
    await assertStockInvariants(db);
  });

  it("checks every new line before it reverses anything, and refuses a consumed credit note", async () => {
    const id = await createCreditNote({ invoiceId, lines: [line(widgetLine, 2)] }, db);
    await createCreditNote({ invoiceId, lines: [line(widgetLine, 1)] }, db);
    const before = await db.select("SELECT * FROM stock_movements ORDER BY id");
    expect(await refusal(updateCreditNote(id, { lines: [line(widgetLine, 1), line(widgetLine, 2)] }, db))).toBe(
      "Quantité avoir trop élevée pour « Widget ». Maximum disponible : 2.",
    );
    expect(await refusal(updateCreditNote(id, { lines: [] }, db))).toBe("Ajoutez au moins une ligne à l'avoir.");
    expect(await db.select("SELECT * FROM stock_movements ORDER BY id")).toEqual(before);

    await db.execute("UPDATE credit_notes SET refunded_amount = 5, status = 'partially_refunded' WHERE id = ?", [id]);
    expect(await refusal(updateCreditNote(id, { lines: [line(widgetLine, 1)] }, db))).toBe(
      "Modification interdite : cet avoir a déjà été utilisé ou remboursé.",
    );
    expect(await refusal(deleteCreditNote(id, db))).toBe("Suppression interdite : cet avoir a déjà été utilisé ou remboursé.");
    expect(await refusal(deleteCreditNote(999999, db))).toBe("Facture d'avoir introuvable.");
    expect(await refusal(updateCreditNote(999999, { lines: [line(widgetLine, 1)] }, db))).toBe("Facture d'avoir introuvable.");
  });

  it("leaves a credit note and its stock untouched when its rewrite fails part-way", async () => {
    const id = await createCreditNote({ invoiceId, lines: [line(widgetLine, 2)] }, db);
    await expectNothingWrittenWhenFailing(db, "credit_note_items", "INSERT", () =>
      updateCreditNote(id, { lines: [line(widgetLine, 1)] }, db),
    );
    await expectNothingWrittenWhenFailing(db, "credit_notes", "DELETE", () => deleteCreditNote(id, db));
    expect(await stockOf(db, widget)).toBe(2);
  });
});
