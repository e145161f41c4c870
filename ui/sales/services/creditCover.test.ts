// What an invoice's credit notes credit bounds every correction of it: a delivery note saved again
// (the invoice rebuilt from it) or the invoice edited never bills less of an article than they
// credit of it, nor a total below what they credit, whatever became of them (available, attached to
// this invoice or to another one) and whether they returned the goods to stock. A refused
// correction writes nothing; the invoice, the credit note and the stock read as before. And what is
// already credited is counted once per article, over the invoice lines that bill it.
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { invoiceListSource } from "./invoiceList";
import { describe, expect, it } from "vitest";
import { toLocalIsoDate } from "../../data/dates";
import { attachCreditNoteToInvoice } from "./creditNoteRefunds";
import { createCreditNote, getCreditNote, getCreditNoteItems, loadInvoiceForCreditNote } from "./creditNotes";
import { createDeliveryNote } from "./deliveryNotes";
import { updateInvoice } from "./invoiceChanges";
import { createInvoiceFromDeliveryNotes, createManualInvoice, getDeliveryNoteLinesForInvoicing, invoiceDeliveryNote } from "./invoicing";
import { addClient, addProduct, dumpRows, rows, saveNoteAsEdited, stockOf, withSalesHost, type InvoiceScene } from "./testing/salesFixture";

withSalesHost();

const today = toLocalIsoDate();

// With the invoice's line ids, in order.
type Scene = InvoiceScene & { lineIds: number[] };

// 100 "Vis" in stock, sold at 10.000 HT and 19 %; an invoice of 10 units: 119.000 and the stamp,
// 120.000. Made from one note of 10, or from two notes of 6 and 4 (two invoice lines of the article).
async function invoicedNotes(quantities: number[]): Promise<Scene> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 100 });
  const notes: number[] = [];
  for (const quantity of quantities) {
    notes.push(await createDeliveryNote(client, [{ product_id: article, quantity, unit_price: 10, tva_rate: 19 }]));
  }
  const invoice =
    notes.length === 1
      ? await invoiceDeliveryNote(notes[0])
      : await createInvoiceFromDeliveryNotes(client, notes, await getDeliveryNoteLinesForInvoicing(notes));
  const lineIds = (await rows<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoice])).map((row) => row.id);
  return { client, article, invoice, notes, lineIds };
}

// A credit note of 8 units (95.200) on the invoice's lines in order, each up to what it bills.
async function creditEight(scene: Scene, returnToStock: boolean): Promise<number> {
  const invoiced = await rows<{ quantity: number }>("SELECT quantity FROM invoice_items WHERE invoice_id = ? ORDER BY id", [scene.invoice]);
  let left = 8;
  const lines = scene.lineIds.map((invoice_item_id, at) => {
    const quantity = Math.min(left, invoiced[at].quantity);
    left -= quantity;
    return { invoice_item_id, quantity, return_to_stock: returnToStock };
  });
  return createCreditNote({ invoiceId: scene.invoice, lines: lines.filter((line) => line.quantity > 0) });
}

type Use = "available" | "attached to this invoice" | "attached to another invoice";

async function use(scene: Scene, creditNote: number, how: Use): Promise<void> {
  if (how === "available") return;
  const target =
    how === "attached to this invoice"
      ? scene.invoice
      : await createManualInvoice(scene.client, [{ product_id: scene.article, quantity: 10, unit_price: 10, tva_rate: 19 }]);
  await attachCreditNoteToInvoice({ creditNoteId: creditNote, targetInvoiceId: target, amount: 95.2, date: today });
}

// The invoice edited as its editor sends it: one line of the article at `quantity` × `price`.
function editInvoice(scene: Scene, quantity: number, price = 10) {
  return updateInvoice(scene.invoice, {
    client_id: scene.client,
    date: today,
    items: [{ product_id: scene.article, quantity, unit_price: price, tva_rate: 19 }],
  });
}

type Correction = (scene: Scene) => Promise<void>;

const noteLowered =
  (at: number, quantity: number): Correction =>
  (scene) =>
    saveNoteAsEdited(scene.notes[at], scene.client, quantity);
const invoiceEdited =
  (quantity: number, price?: number): Correction =>
  (scene) =>
    editInvoice(scene, quantity, price);

// What the user reads of the invoice, the credit note and the article.
async function figuresOf(scene: Scene, creditNote: number) {
  const invoice = (await listedRows(invoiceListSource(emptyDocumentFilters()))).find((row) => row.id === scene.invoice);
  const note = await getCreditNote(creditNote);
  return {
    invoice: { total: invoice?.total_amount, paid: invoice?.paid_amount, status: invoice?.status },
    creditNote: { status: note?.status, total: note?.total_amount, used: note?.used_amount, available: note?.available_amount },
    stock: await stockOf(scene.article),
  };
}

const BELOW_ARTICLE = "Modification refusée : la facture FC-00001 facturerait 3 « Vis », moins que les 8 crédités par l'avoir FA-00001-01.";
const BELOW_TOTAL = "Modification refusée : la facture FC-00001 passerait à 60.500 TND, en dessous des 95.200 TND crédités par l'avoir FA-00001-01.";

describe("a correction below what the invoice's credit notes credit", () => {
  it.each<[string, number[], boolean, Use, Correction, string]>([
    ["the note lowered 10 → 3", [10], true, "available", noteLowered(0, 3), BELOW_ARTICLE],
    ["the note lowered 10 → 3", [10], false, "available", noteLowered(0, 3), BELOW_ARTICLE],
    ["the invoice edited to 3 units", [10], true, "available", invoiceEdited(3), BELOW_ARTICLE],
    ["the invoice edited to 3 units", [10], false, "attached to another invoice", invoiceEdited(3), BELOW_ARTICLE],
    ["the note lowered 10 → 3", [10], true, "attached to this invoice", noteLowered(0, 3), BELOW_ARTICLE],
    ["the invoice's price halved (60.500)", [10], true, "available", invoiceEdited(10, 5), BELOW_TOTAL],
    ["the invoice's price halved (60.500)", [10], false, "attached to another invoice", invoiceEdited(10, 5), BELOW_TOTAL],
    [
      "two lines of the article: the note of 4 lowered to 1",
      [6, 4],
      true,
      "available",
      noteLowered(1, 1),
      "Modification refusée : la facture FC-00001 facturerait 7 « Vis », moins que les 8 crédités par l'avoir FA-00001-01.",
    ],
  ])("%s (notes %j), goods returned to stock: %s, credit note %s: refused, nothing written", async (_label, notes, returned, how, correct, message) => {
    const scene = await invoicedNotes(notes);
    const creditNote = await creditEight(scene, returned);
    await use(scene, creditNote, how);
    const before = await figuresOf(scene, creditNote);
    const dump = await dumpRows();

    await expect(correct(scene)).rejects.toThrow(message);
    expect(await dumpRows()).toEqual(dump);
    const attachedHere = how === "attached to this invoice";
    expect(await figuresOf(scene, creditNote)).toEqual({
      ...before,
      invoice: { total: 120, paid: attachedHere ? 95.2 : 0, status: attachedHere ? "partially_paid" : "unpaid" },
      creditNote: how === "available" ? { status: "available", total: 95.2, used: 0, available: 95.2 } : { status: "used", total: 95.2, used: 95.2, available: 0 },
      // 100 − 10 delivered (+ 8 returned): never more than that.
      stock: returned ? 98 : 90,
    });
  });

  it("names every credit note of the article with what each credits", async () => {
    const scene = await invoicedNotes([10]);
    await createCreditNote({ invoiceId: scene.invoice, lines: [{ invoice_item_id: scene.lineIds[0], quantity: 5, return_to_stock: true }] });
    await createCreditNote({ invoiceId: scene.invoice, lines: [{ invoice_item_id: scene.lineIds[0], quantity: 3, return_to_stock: false }] });
    await expect(editInvoice(scene, 3)).rejects.toThrow(
      "Modification refusée : la facture FC-00001 facturerait 3 « Vis », moins que les 8 crédités par les avoirs FA-00001-01 (5) et FA-00001-02 (3).",
    );
    await expect(editInvoice(scene, 10, 5)).rejects.toThrow(
      "Modification refusée : la facture FC-00001 passerait à 60.500 TND, en dessous des 95.200 TND crédités par les avoirs FA-00001-01 (59.500 TND) et FA-00001-02 (35.700 TND).",
    );
  });

  it.each<[string, number[], Correction, { total: number; stock: number }]>([
    // 9 × 10.000 at 19 % and the stamp: 108.100, still above the 95.200 credited.
    ["two lines of the article: the note of 6 lowered to 5", [6, 4], noteLowered(0, 5), { total: 108.1, stock: 99 }],
    ["the invoice edited to the 8 credited units", [10], invoiceEdited(8), { total: 96.2, stock: 98 }],
  ])("%s goes through, the credit note unchanged", async (_label, notes, correct, expected) => {
    const scene = await invoicedNotes(notes);
    const creditNote = await creditEight(scene, true);
    await correct(scene);
    expect(await figuresOf(scene, creditNote)).toEqual({
      invoice: { total: expected.total, paid: 0, status: "unpaid" },
      creditNote: { status: "available", total: 95.2, used: 0, available: 95.2 },
      stock: expected.stock,
    });
  });
});

describe("what is already credited, per article once", () => {
  const shown = async (scene: Scene) =>
    (await loadInvoiceForCreditNote(scene.invoice))?.lines.map((line) => [line.quantity_original, line.quantity_already_avoir, line.quantity_remaining]);

  it("an article on two lines (notes of 6 and 4) credited 2 leaves 8 to credit, all of them creditable", async () => {
    const scene = await invoicedNotes([6, 4]);
    await createCreditNote({ invoiceId: scene.invoice, lines: [{ invoice_item_id: scene.lineIds[0], quantity: 2, return_to_stock: true }] });
    expect(await shown(scene)).toEqual([
      [6, 2, 4],
      [4, 0, 4],
    ]);
    const rest = await createCreditNote({
      invoiceId: scene.invoice,
      lines: [
        { invoice_item_id: scene.lineIds[0], quantity: 4, return_to_stock: true },
        { invoice_item_id: scene.lineIds[1], quantity: 4, return_to_stock: true },
      ],
    });
    expect((await getCreditNoteItems(rest)).map((item) => item.quantity)).toEqual([4, 4]);
    expect(await shown(scene)).toEqual([
      [6, 6, 0],
      [4, 4, 0],
    ]);
    await expect(
      createCreditNote({ invoiceId: scene.invoice, lines: [{ invoice_item_id: scene.lineIds[1], quantity: 1, return_to_stock: false }] }),
    ).rejects.toThrow("Quantité avoir trop élevée pour « Vis ». Maximum disponible : 0.");
    expect(await stockOf(scene.article)).toBe(100);
  });

  it("an article on two lines at two prices: what is credited stands on the line of its price", async () => {
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 100 });
    const invoice = await createManualInvoice(client, [
      { product_id: article, quantity: 6, unit_price: 10, tva_rate: 19 },
      { product_id: article, quantity: 4, unit_price: 12, tva_rate: 19 },
    ]);
    const lineIds = (await rows<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoice])).map((row) => row.id);
    const scene = { client, article, invoice, notes: [], lineIds };
    await createCreditNote({ invoiceId: invoice, lines: [{ invoice_item_id: lineIds[1], quantity: 4, return_to_stock: false }] });
    expect(await shown(scene)).toEqual([
      [6, 0, 6],
      [4, 4, 0],
    ]);
    // The units at 12.000 are all credited: none more at that price, all six at 10.000.
    await expect(
      createCreditNote({ invoiceId: invoice, lines: [{ invoice_item_id: lineIds[1], quantity: 1, return_to_stock: false }] }),
    ).rejects.toThrow("Quantité avoir trop élevée pour « Vis ». Maximum disponible : 0.");
    await createCreditNote({ invoiceId: invoice, lines: [{ invoice_item_id: lineIds[0], quantity: 6, return_to_stock: false }] });
  });
});
