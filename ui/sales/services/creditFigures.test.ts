// What a credit note credited and took back into stock stays true after every later correction:
// an invoice's price, discount or rate cannot change under a credit note that credits the article
// at it (the invoice editor, a delivery note saved again), and a return to stock never brings back
// more than left the stock for the invoice (a whole-order invoice, a manual one, a second credit
// note, an edited one, delivery notes lowered under it). Each road reads what the user reads: the
// invoice's total, the credit note's amounts, the client's balance and the article's stock.
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { invoiceListSource } from "./invoiceList";
import { describe, expect, it } from "vitest";
import { addStockMovement } from "../../articles/services/stockLedger";
import { toLocalIsoDate } from "../../data/dates";
import { loadClientStatement } from "./clientStatement";
import { attachCreditNoteToInvoice } from "./creditNoteRefunds";
import { createCreditNote, deleteCreditNote, getCreditNote, updateCreditNote, type CreditNoteLineInput } from "./creditNotes";
import { createDeliveryNote, createPartialDeliveryNote, loadDeliveryNoteForEdit, updateDeliveryNote } from "./deliveryNotes";
import { updateInvoice } from "./invoiceChanges";
import { createInvoiceFromDeliveryNotes, createManualInvoice, getDeliveryNoteLinesForInvoicing, invoiceDeliveryNote } from "./invoicing";
import { addClient, addProduct, db, dumpRows, orderOf, rows, saveNoteAsEdited, stockOf, withSalesHost, type InvoiceScene } from "./testing/salesFixture";

withSalesHost();

const today = toLocalIsoDate();

// The invoice under correction, its line ids in order and the credit note whose figures are read.
type Scene = InvoiceScene & { lineIds: number[]; creditNote: number };
type Invoiced = Omit<Scene, "creditNote">;

async function withLines(scene: InvoiceScene): Promise<Invoiced> {
  const lineIds = (await rows<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [scene.invoice])).map((row) => row.id);
  return { ...scene, lineIds };
}

// One delivery note of 10 "Vis" at 20.000 HT and 19 % (and 5 "Clou" at 4.000 when asked), 100 Vis
// in stock, invoiced by "Créer Facture": 239.000 (262.800 with the Clou).
async function noteInvoice(withClou = false): Promise<Invoiced> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 100 });
  const lines = [{ product_id: article, quantity: 10, unit_price: 20, tva_rate: 19 }];
  if (withClou) lines.push({ product_id: await addProduct("Clou", { stock: 100 }), quantity: 5, unit_price: 4, tva_rate: 19 });
  const note = await createDeliveryNote(client, lines);
  return withLines({ client, article, invoice: await invoiceDeliveryNote(note), notes: [note] });
}

// An order of 10 Vis at 10.000 and 19 % (100 in stock) delivered in the given partial notes, and
// "Créer Facture" on the first: an invoice of the whole order, 120.000.
async function orderInvoice(deliveries: number[]): Promise<Invoiced> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 100 });
  const order = await orderOf(client, [[article, 10]]);
  const notes: number[] = [];
  for (const quantity of deliveries) notes.push(await createPartialDeliveryNote(order, { [article]: quantity }));
  return withLines({ client, article, invoice: await invoiceDeliveryNote(notes[0]), notes });
}

// Two manual notes of 4 and 6 Vis at 10.000 and 19 % (100 in stock), both ticked in the invoice
// editor: one invoice of two lines, 120.000.
async function twoNotesInvoice(): Promise<Invoiced> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 100 });
  const notes = [];
  for (const quantity of [4, 6]) notes.push(await createDeliveryNote(client, [{ product_id: article, quantity, unit_price: 10, tva_rate: 19 }]));
  const invoice = await createInvoiceFromDeliveryNotes(client, notes, await getDeliveryNoteLinesForInvoicing(notes));
  return withLines({ client, article, invoice, notes });
}

// An invoice typed line by line, 10 Vis at 10.000 and 19 % (100 in stock): 120.000, no stock moved.
async function manualInvoice(): Promise<Invoiced> {
  const client = await addClient();
  const article = await addProduct("Vis", { stock: 100 });
  const invoice = await createManualInvoice(client, [{ product_id: article, quantity: 10, unit_price: 10, tva_rate: 19 }]);
  return withLines({ client, article, invoice, notes: [] });
}

// A credit note of `quantities` on the invoice's lines in order (0: line left out).
function creditLines(scene: Invoiced, quantities: number[], returnToStock: boolean): CreditNoteLineInput[] {
  return quantities
    .map((quantity, at) => ({ invoice_item_id: scene.lineIds[at], quantity, return_to_stock: returnToStock }))
    .filter((line) => line.quantity > 0);
}

function credited(scene: Invoiced, quantities: number[], returnToStock: boolean): Promise<Scene> {
  return createCreditNote({ invoiceId: scene.invoice, lines: creditLines(scene, quantities, returnToStock) }).then((creditNote) => ({
    ...scene,
    creditNote,
  }));
}

async function attachedHere(scene: Scene): Promise<Scene> {
  const note = await getCreditNote(scene.creditNote);
  await attachCreditNoteToInvoice({ creditNoteId: scene.creditNote, targetInvoiceId: scene.invoice, amount: note?.total_amount ?? 0, date: today });
  return scene;
}

// The note saved again as its editor sends it, with its first line at `price`.
async function saveNoteAtPrice(scene: Scene, price: number): Promise<void> {
  const loaded = await loadDeliveryNoteForEdit(scene.notes[0]);
  const items = (loaded?.items ?? []).map(({ product_id, quantity, unit_price, tva_rate, remise }, index) => ({
    product_id,
    quantity,
    unit_price: index === 0 ? price : unit_price,
    tva_rate: tva_rate ?? 19,
    remise,
  }));
  await updateDeliveryNote(scene.notes[0], { client_id: scene.client, date: String(loaded?.header.date), items });
}

// The invoice edited as its editor sends it: its line `at` (-1: the last) with the given terms,
// the others as stored.
async function editLine(scene: Scene, at: number, change: { unit_price?: number; tva_rate?: number }): Promise<void> {
  const stored = await rows<{ product_id: number; quantity: number; unit_price: number; tva_rate: number; remise: number }>(
    "SELECT product_id, quantity, unit_price, tva_rate, remise FROM invoice_items WHERE invoice_id = ? ORDER BY id",
    [scene.invoice],
  );
  const changed = at < 0 ? stored.length + at : at;
  const items = stored.map((line, index) => (index === changed ? { ...line, ...change } : line));
  await updateInvoice(scene.invoice, { client_id: scene.client, date: today, items });
}

// The correction that makes the credit note read.
const creditNow = (quantities: number[], returnToStock: boolean) => async (scene: Scene) => {
  scene.creditNote = (await credited(scene, quantities, returnToStock)).creditNote;
};

async function figuresOf(scene: Scene) {
  const invoice = (await listedRows(invoiceListSource(emptyDocumentFilters()))).find((row) => row.id === scene.invoice);
  const note = await getCreditNote(scene.creditNote);
  return {
    invoiceTotal: invoice?.total_amount,
    creditNote: { total: note?.total_amount, available: note?.available_amount },
    balance: (await loadClientStatement({ id: scene.client, societe: "Société Alpha", nom: "Ali" })).balance,
    stock: await stockOf(scene.article),
  };
}

type Figures = Awaited<ReturnType<typeof figuresOf>>;

interface Road {
  name: string;
  arrange: () => Promise<Scene>;
  // The correction the user makes last; a refused one writes nothing.
  correct: (scene: Scene) => Promise<unknown>;
  refusal: string | null;
  figures: Figures;
}

const PRICE_REFUSAL =
  "Modification refusée : « Vis » est crédité au prix de la facture FC-00001 (20.000 TND HT, TVA 19 %) par l'avoir FA-00001-01. Supprimez ou refaites l'avoir avant de changer le prix, la remise ou la TVA de cet article.";

// 5 Vis credited at 20.000 and 19 %: 119.000, attached to the invoice; 120.000 left to pay.
const creditedFiveAttached = async () => attachedHere(await credited(await noteInvoice(), [5], false));
const priceKept = { invoiceTotal: 239, creditNote: { total: 119, available: 0 }, balance: 120, stock: 90 };

const roads: Road[] = [
  {
    name: "the invoice's price 20.000 → 12.000 under a credit note of 5",
    arrange: creditedFiveAttached,
    correct: (scene) => editLine(scene, 0, { unit_price: 12 }),
    refusal: PRICE_REFUSAL,
    figures: priceKept,
  },
  {
    name: "the invoice's rate 19 % → 7 % under a credit note of 5",
    arrange: creditedFiveAttached,
    correct: (scene) => editLine(scene, 0, { tva_rate: 7 }),
    refusal: PRICE_REFUSAL,
    figures: priceKept,
  },
  {
    name: "the delivery note saved again at 12.000 under a credit note of 5",
    arrange: creditedFiveAttached,
    correct: (scene) => saveNoteAtPrice(scene, 12),
    refusal: PRICE_REFUSAL,
    figures: priceKept,
  },
  {
    // 200 + 15 HT, 40.850 TVA and the stamp: 256.850, less the 119.000 attached.
    name: "the price of an article no credit note credits (Clou 4.000 → 3.000)",
    arrange: async () => attachedHere(await credited(await noteInvoice(true), [5], false)),
    correct: (scene) => editLine(scene, -1, { unit_price: 3 }),
    refusal: null,
    figures: { invoiceTotal: 256.85, creditNote: { total: 119, available: 0 }, balance: 137.85, stock: 90 },
  },
  {
    name: "a whole-order invoice from a note of 4, a credit note of 8 with return",
    arrange: async () => ({ ...(await orderInvoice([4])), creditNote: 0 }),
    correct: creditNow([8], true),
    refusal: null,
    // 4 delivered, only those 4 come back.
    figures: { invoiceTotal: 120, creditNote: { total: 95.2, available: 95.2 }, balance: 120, stock: 100 },
  },
  {
    name: "the same invoice, a credit note of 2 with return edited to 8",
    arrange: async () => credited(await orderInvoice([4]), [2], true),
    correct: (scene) => updateCreditNote(scene.creditNote, { lines: creditLines(scene, [8], true) }),
    refusal: null,
    figures: { invoiceTotal: 120, creditNote: { total: 95.2, available: 95.2 }, balance: 120, stock: 100 },
  },
  {
    name: "the same invoice, a second credit note of 3 with return after one of 3",
    arrange: async () => ({ ...(await credited(await orderInvoice([4]), [3], true)), creditNote: 0 }),
    correct: creditNow([3], true),
    refusal: null,
    // 3 came back with the first, 1 with the second.
    figures: { invoiceTotal: 120, creditNote: { total: 35.7, available: 35.7 }, balance: 120, stock: 100 },
  },
  {
    name: "a whole-order invoice of notes 4 + 6, a credit note of 5 with return, the notes lowered to 1 + 2",
    arrange: async () => {
      const scene = await credited(await orderInvoice([4, 6]), [5], true);
      // 7 still delivered, the 5 returned stay sound.
      await saveNoteAsEdited(scene.notes[0], scene.client, 1);
      return scene;
    },
    correct: (scene) => saveNoteAsEdited(scene.notes[1], scene.client, 2),
    refusal:
      "Modification refusée : pour la facture FC-00001, seuls 3 « Vis » resteraient sortis du stock, moins que les 5 remis en stock par l'avoir FA-00001-01.",
    figures: { invoiceTotal: 120, creditNote: { total: 59.5, available: 59.5 }, balance: 120, stock: 98 },
  },
  {
    name: "a manual invoice, a credit note of 4 with return",
    arrange: async () => ({ ...(await manualInvoice()), creditNote: 0 }),
    correct: creditNow([4], true),
    refusal: null,
    // No stock left for it, so none comes back.
    figures: { invoiceTotal: 120, creditNote: { total: 47.6, available: 47.6 }, balance: 120, stock: 100 },
  },
  {
    name: "an invoice of notes 4 + 6, a credit note of 4 + 3 with return",
    arrange: async () => ({ ...(await twoNotesInvoice()), creditNote: 0 }),
    correct: creditNow([4, 3], true),
    refusal: null,
    figures: { invoiceTotal: 120, creditNote: { total: 83.3, available: 83.3 }, balance: 120, stock: 97 },
  },
];

describe("a credit note's figures after each correction", () => {
  it.each(roads)("$name", async ({ arrange, correct, refusal, figures }) => {
    const scene = await arrange();
    if (refusal === null) {
      await correct(scene);
    } else {
      const before = await dumpRows();
      await expect(correct(scene)).rejects.toThrow(refusal);
      expect(await dumpRows()).toEqual(before);
    }
    expect(await figuresOf(scene)).toEqual(figures);
  });
});

describe("what a credit note took back into stock", () => {
  const movements = (scene: Scene) =>
    rows("SELECT type, quantity, notes FROM stock_movements WHERE source = 'avoir' AND reference_id = ? ORDER BY id", [scene.creditNote]);

  it("is what its rewrite and its deletion take out again, not its quantity", async () => {
    // 4 delivered of the order's 10: a credit note of 8 takes back 4.
    const scene = await credited(await orderInvoice([4]), [8], true);
    await updateCreditNote(scene.creditNote, { lines: creditLines(scene, [3], true) });
    await deleteCreditNote(scene.creditNote);
    expect(await movements(scene)).toEqual([
      { type: "IN", quantity: 4, notes: "Retour suite à FA-00001-01" },
      { type: "OUT", quantity: 4, notes: "Annulation ligne avant modification FA-00001-01" },
      { type: "IN", quantity: 3, notes: "Retour suite à FA-00001-01" },
      { type: "OUT", quantity: 3, notes: "Annulation suppression avoir FA-00001-01" },
    ]);
    expect(await stockOf(scene.article)).toBe(96);
  });

  it("beyond what left (booked before the bound), holds up only a note correction that lowers what left", async () => {
    const scene = await credited(await orderInvoice([4]), [8], true);
    // The 4 units more that an earlier version took back.
    await addStockMovement({ product_id: scene.article, type: "IN", quantity: 4, source: "avoir", reference_id: scene.creditNote }, db);
    await saveNoteAsEdited(scene.notes[0], scene.client);
    await saveNoteAsEdited(scene.notes[0], scene.client, 5);
    await expect(saveNoteAsEdited(scene.notes[0], scene.client, 4)).rejects.toThrow(
      "Modification refusée : pour la facture FC-00001, seuls 4 « Vis » resteraient sortis du stock, moins que les 8 remis en stock par l'avoir FA-00001-01.",
    );
    expect(await stockOf(scene.article)).toBe(103);
  });
});
