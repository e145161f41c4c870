// The editor's reads and its edit pairing against the real host: the invoice search, and an
// article standing on two invoice lines kept at the same credited quantity by an unchanged save.
import { beforeEach, describe, expect, it } from "vitest";
import { addClient } from "../../../treasury/testing/fixture";
import {
  createCreditNote,
  findInvoiceForCreditNote,
  getCreditNoteItems,
  loadInvoiceForCreditNote,
  updateCreditNote,
} from "../../services/creditNotes";
import { addArticle, addInvoiceWithLines, db, withCreditNoteHost } from "../../services/testing/creditNoteFixture";
import { editLinesOf, linesToSave, type CreditNoteEditorLine } from "./creditNoteLines";

withCreditNoteHost();

describe("findInvoiceForCreditNote", () => {
  it("takes the newest invoice whose number contains the text, matching % and _ literally", async () => {
    const clientId = await addClient(db);
    const add = async (number: string, createdAt: string) =>
      (
        await db.execute("INSERT INTO invoices (document_number, client_id, date, total_amount, status, created_at) VALUES (?, ?, '2024-03-01', 10, 'paid', ?)", [
          number,
          clientId,
          createdAt,
        ])
      ).lastInsertId;
    const older = await add("FC-01126", "2024-01-01 10:00:00");
    const newer = await add("FC-101126", "2024-02-01 10:00:00");
    await add("FC-00500", "2024-03-01 10:00:00");

    expect(await findInvoiceForCreditNote("01126", db)).toBe(newer);
    expect(await findInvoiceForCreditNote("fc-01126", db)).toBe(older);
    expect(await findInvoiceForCreditNote("%", db)).toBeNull();
    expect(await findInvoiceForCreditNote("_", db)).toBeNull();
    expect(await findInvoiceForCreditNote("FC-9", db)).toBeNull();
  });
});

describe("editing a credit note of an article on two invoice lines", () => {
  let invoiceId: number;
  let lineIds: number[];
  let widget: number;

  beforeEach(async () => {
    const clientId = await addClient(db, "Société Alpha");
    widget = await addArticle(db, "Widget");
    const service = await addArticle(db, "Pose", true);
    ({ invoiceId, lineIds } = await addInvoiceWithLines(db, clientId, "FC-00042", [
      { productId: widget, quantity: 3, unitPrice: 10 },
      { productId: service, quantity: 1, unitPrice: 50 },
      { productId: widget, quantity: 2.7, unitPrice: 10 },
    ]));
  });

  // What the editor shows for the credit note, as it loads it.
  const editorLines = async (creditNoteId: number): Promise<CreditNoteEditorLine[]> => {
    const loaded = await loadInvoiceForCreditNote(invoiceId, creditNoteId, db);
    return editLinesOf(loaded!.lines, await getCreditNoteItems(creditNoteId, db));
  };
  const save = async (creditNoteId: number, lines: CreditNoteEditorLine[]) => {
    const checked = linesToSave(lines);
    if ("error" in checked) throw new Error(checked.error);
    await updateCreditNote(creditNoteId, { date: "2024-03-10", lines: checked.lines }, db);
  };
  const creditedWidgets = async (creditNoteId: number) =>
    (await getCreditNoteItems(creditNoteId, db)).filter((item) => item.product_id === widget).reduce((sum, item) => sum + item.quantity, 0);

  it("reads the invoice with its client, whole quantities and what remains per line", async () => {
    await createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineIds[0], quantity: 1, return_to_stock: true }] }, db);
    const loaded = await loadInvoiceForCreditNote(invoiceId, null, db);
    expect(loaded?.invoice).toMatchObject({ invoiceId, document_number: "FC-00042", client_name: "Société Alpha", client_societe: "Société Alpha" });
    expect(loaded?.lines.map((line) => [line.product_name, line.is_service, line.quantity_original, line.quantity_already_avoir, line.quantity_remaining])).toEqual([
      ["Widget", 0, 3, 1, 2],
      ["Pose", 1, 1, 0, 1],
      // The unit credited counts once, on the article's first line.
      ["Widget", 0, 2, 0, 2],
    ]);
  });

  it.each([
    ["credited on the first line", [[0, 2]], ["2", "0"]],
    ["credited on both lines", [[0, 3], [2, 2]], ["3", "2"]],
    ["credited on the second line only", [[2, 1]], ["1", "0"]],
  ])("an unchanged save keeps the quantity per article (%s)", async (_label, asked, shown) => {
    const id = await createCreditNote(
      { invoiceId, lines: asked.map(([at, quantity]) => ({ invoice_item_id: lineIds[at], quantity, return_to_stock: true })) },
      db,
    );
    const before = await creditedWidgets(id);
    const lines = await editorLines(id);
    expect(lines.map((line) => line.qty_input)).toEqual(shown);
    await save(id, lines);
    expect(await creditedWidgets(id)).toBe(before);
    // Saved again from what it now shows: still the same.
    await save(id, await editorLines(id));
    expect(await creditedWidgets(id)).toBe(before);
  });

  it("a changed save never credits more than invoiced, with another credit note of the article", async () => {
    await createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineIds[2], quantity: 1, return_to_stock: false }] }, db);
    const id = await createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineIds[0], quantity: 1, return_to_stock: false }] }, db);
    const lines = await editorLines(id);
    // 3 + 2 whole units invoiced, 1 credited by the other credit note: 4 left, over the two lines.
    expect(lines.map((line) => line.quantity_remaining)).toEqual([2, 2]);

    const above = lines.map((line) => ({ ...line, qty_input: "3" }));
    expect(linesToSave(above)).toEqual({ error: "Quantité trop élevée pour « Widget » : maximum 2." });

    await save(id, lines.map((line) => ({ ...line, qty_input: String(line.quantity_remaining) })));
    const [{ total }] = await db.select<{ total: number }>(
      "SELECT SUM(cni.quantity) AS total FROM credit_note_items cni JOIN credit_notes cn ON cn.id = cni.credit_note_id WHERE cn.invoice_id = ? AND cni.product_id = ?",
      [invoiceId, widget],
    );
    expect(total).toBe(5);
    expect(await creditedWidgets(id)).toBe(4);
  });

  it("an unchanged save keeps the price of the line an article was credited on", async () => {
    const clientId = await addClient(db, "Société Beta");
    const { invoiceId: priced, lineIds: pricedLines } = await addInvoiceWithLines(db, clientId, "FC-00043", [
      { productId: widget, quantity: 6, unitPrice: 10 },
      { productId: widget, quantity: 4, unitPrice: 12 },
    ]);
    const id = await createCreditNote({ invoiceId: priced, lines: [{ invoice_item_id: pricedLines[1], quantity: 4, return_to_stock: false }] }, db);
    const loaded = await loadInvoiceForCreditNote(priced, id, db);
    const lines = editLinesOf(loaded!.lines, await getCreditNoteItems(id, db));
    expect(lines.map((line) => line.qty_input)).toEqual(["0", "4"]);
    const checked = linesToSave(lines);
    if ("error" in checked) throw new Error(checked.error);
    await updateCreditNote(id, { date: "2024-03-10", lines: checked.lines }, db);
    // 4 × 12.000 at 19 %.
    expect((await getCreditNoteItems(id, db)).map((item) => [item.quantity, item.unit_price, item.total])).toEqual([[4, 12, 48]]);
  });
});
