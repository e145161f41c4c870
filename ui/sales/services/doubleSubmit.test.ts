// A double click on every sales button that creates or changes a document: the two calls are sent
// together on the real host, and the database ends as after one of them (one document, one set of
// stock movements, one number consumed) while the second call gets the first one's result or the
// refusal the rules give.
import { afterEach, describe, expect, it } from "vitest";
import { attachCreditNoteToInvoice, refundCreditNote } from "./creditNoteRefunds";
import { createCreditNote, deleteCreditNote, updateCreditNote } from "./creditNotes";
import {
  createDeliveryNote,
  createDeliveryNoteFromSalesOrder,
  createPartialDeliveryNote,
  deleteDeliveryNote,
  updateDeliveryNote,
} from "./deliveryNotes";
import { deleteInvoice } from "./invoiceChanges";
import { createInvoiceFromDeliveryNotes, createInvoiceFromSalesOrder, getDeliveryNoteLinesForInvoicing, invoiceDeliveryNote } from "./invoicing";
import { convertQuotationToSalesOrder, createQuotation, deleteQuotation, ensureSalesOrderForQuotation, type QuotationInput } from "./quotations";
import { deleteSalesOrder } from "./salesOrders";
import { generateDocumentNumber } from "./salesNumbers";
import { addClient, addProduct, counterOf, db, one, orderOf, rows, withSalesHost } from "./testing/salesFixture";

withSalesHost();

// The refunds' expenses are not part of the sales reset, and a refund holds on to its credit note.
afterEach(async () => {
  await db.execute("DELETE FROM credit_note_refunds");
  await db.execute("DELETE FROM depenses");
});

type Call = () => Promise<unknown>;

type Counter = "devis_document_counter" | "bc_document_counter" | "bl_document_counter" | "fc_document_counter";

interface DoubleSubmit {
  name: string;
  // Builds what the button acts on; answers the two calls of the double click.
  arrange: () => Promise<[Call, Call]>;
  // The documents table and how many rows it gains (or loses) over both calls.
  table: string;
  documents: number;
  // The counter and how far it moves over both calls.
  counter?: [Counter, number];
  // Stock movements written over both calls.
  movements?: number;
  // The second call's refusal; without one, both calls answer the same.
  refusal?: string | RegExp;
}

const twice = (call: Call): [Call, Call] => [call, call];

async function quotationInput(): Promise<QuotationInput> {
  const client = await addClient();
  const product = await addProduct("Vis");
  return {
    document_number: await generateDocumentNumber("DEV"),
    client_id: client,
    date: "2024-01-10",
    status: "draft",
    total_amount: 0,
    items: [{ product_id: product, quantity: 2, unit_price: 50, tva_rate: 19 }],
  };
}

// A finalized manual delivery note of 2 units at 10.000, its client and its article (stock 10).
async function manualNote(): Promise<{ client: number; product: number; noteId: number }> {
  const client = await addClient();
  const product = await addProduct("Vis", { stock: 10 });
  const noteId = await createDeliveryNote(client, [{ product_id: product, quantity: 2, unit_price: 10, tva_rate: 19 }]);
  return { client, product, noteId };
}

// An order of 5 units of an article in stock.
async function order(): Promise<number> {
  const client = await addClient();
  const product = await addProduct("Vis", { stock: 10 });
  return orderOf(client, [[product, 5]]);
}

// An invoice of 3 units (through a delivery note), its line and its client.
async function invoicedNote(): Promise<{ client: number; product: number; invoiceId: number; lineId: number }> {
  const client = await addClient();
  const product = await addProduct("Vis", { stock: 10 });
  const noteId = await createDeliveryNote(client, [{ product_id: product, quantity: 3, unit_price: 10, tva_rate: 0 }]);
  const invoiceId = await invoiceDeliveryNote(noteId);
  const { id: lineId } = await one<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ?", [invoiceId]);
  return { client, product, invoiceId, lineId };
}

async function creditNote(returnToStock = true): Promise<{ client: number; creditNoteId: number; lineId: number }> {
  const invoiced = await invoicedNote();
  const creditNoteId = await createCreditNote({
    invoiceId: invoiced.invoiceId,
    lines: [{ invoice_item_id: invoiced.lineId, quantity: 2, return_to_stock: returnToStock }],
  });
  return { client: invoiced.client, creditNoteId, lineId: invoiced.lineId };
}

const cases: DoubleSubmit[] = [
  {
    name: "saving a new quotation under its drawn number",
    arrange: async () => {
      const input = await quotationInput();
      return twice(() => createQuotation(input));
    },
    table: "quotations",
    documents: 1,
    counter: ["devis_document_counter", 0],
    refusal: "Un devis DEV-00001 existe déjà pour ce numéro.",
  },
  {
    name: "converting a quotation into a sales order",
    arrange: async () => {
      const quotation = await createQuotation(await quotationInput());
      return twice(() => convertQuotationToSalesOrder(quotation));
    },
    table: "sales_orders",
    documents: 1,
    counter: ["bc_document_counter", 1],
    refusal: "Ce devis a déjà un bon de commande associé. Impossible de convertir une seconde fois.",
  },
  {
    name: "starting a delivery from a quotation number",
    arrange: async () => {
      const quotation = await createQuotation(await quotationInput());
      return twice(() => ensureSalesOrderForQuotation(quotation));
    },
    table: "sales_orders",
    documents: 1,
    counter: ["bc_document_counter", 1],
  },
  {
    name: "a manual delivery note",
    arrange: async () => {
      const client = await addClient();
      const product = await addProduct("Vis", { stock: 10 });
      return twice(() => createDeliveryNote(client, [{ product_id: product, quantity: 2, unit_price: 10 }], { date: "2024-02-01" }));
    },
    table: "delivery_notes",
    documents: 1,
    counter: ["bl_document_counter", 1],
    movements: 1,
  },
  {
    name: "« Créer BL » of a sales order",
    arrange: async () => {
      const orderId = await order();
      return twice(() => createDeliveryNoteFromSalesOrder(orderId));
    },
    table: "delivery_notes",
    documents: 1,
    counter: ["bl_document_counter", 1],
    movements: 1,
  },
  {
    name: "the same partial delivery",
    arrange: async () => {
      const orderId = await order();
      const [{ product_id }] = await rows<{ product_id: number }>("SELECT product_id FROM sales_order_items WHERE sales_order_id = ?", [orderId]);
      return twice(() => createPartialDeliveryNote(orderId, { [product_id]: 2 }));
    },
    table: "delivery_notes",
    documents: 1,
    counter: ["bl_document_counter", 1],
    movements: 1,
  },
  {
    name: "two partial deliveries that together exceed what remains",
    arrange: async () => {
      const orderId = await order();
      const [{ product_id }] = await rows<{ product_id: number }>("SELECT product_id FROM sales_order_items WHERE sales_order_id = ?", [orderId]);
      return [() => createPartialDeliveryNote(orderId, { [product_id]: 3 }), () => createPartialDeliveryNote(orderId, { [product_id]: 4 })];
    },
    table: "delivery_notes",
    documents: 1,
    counter: ["bl_document_counter", 1],
    movements: 1,
    refusal: /^Quantité trop élevée \(reste à livrer : [12]\)\.$/,
  },
  {
    name: "rewriting a finalized delivery note",
    arrange: async () => {
      const { client, product, noteId } = await manualNote();
      const update = { client_id: client, date: "2024-02-02", items: [{ product_id: product, quantity: 3, unit_price: 10 }] };
      return twice(() => updateDeliveryNote(noteId, update));
    },
    table: "delivery_notes",
    documents: 0,
    movements: 2,
  },
  {
    name: "deleting a delivery note",
    arrange: async () => {
      const { noteId } = await manualNote();
      return twice(() => deleteDeliveryNote(noteId));
    },
    table: "delivery_notes",
    documents: -1,
    counter: ["bl_document_counter", -1],
    movements: 1,
    refusal: "Bon de livraison introuvable.",
  },
  {
    name: "« Créer Facture » of a manual delivery note",
    arrange: async () => {
      const { noteId } = await manualNote();
      return twice(() => invoiceDeliveryNote(noteId));
    },
    table: "invoices",
    documents: 1,
    counter: ["fc_document_counter", 1],
  },
  {
    name: "« Créer Facture » of a delivery note of a sales order",
    arrange: async () => {
      const noteId = await createDeliveryNoteFromSalesOrder(await order());
      return twice(() => invoiceDeliveryNote(noteId));
    },
    table: "invoices",
    documents: 1,
    counter: ["fc_document_counter", 1],
  },
  {
    name: "« Créer Facture » of the last note of a sales order billed in part",
    arrange: async () => {
      const client = await addClient();
      const product = await addProduct("Vis", { stock: 10 });
      const orderId = await orderOf(client, [[product, 4]]);
      const first = await createPartialDeliveryNote(orderId, { [product]: 1 });
      const last = await createPartialDeliveryNote(orderId, { [product]: 3 });
      await createInvoiceFromDeliveryNotes(client, [first], await getDeliveryNoteLinesForInvoicing([first]));
      return twice(() => invoiceDeliveryNote(last));
    },
    table: "invoices",
    documents: 1,
    counter: ["fc_document_counter", 1],
  },
  {
    name: "invoicing a sales order",
    arrange: async () => {
      const orderId = await order();
      return twice(() => createInvoiceFromSalesOrder(orderId));
    },
    table: "invoices",
    documents: 1,
    counter: ["fc_document_counter", 1],
  },
  {
    name: "invoicing chosen delivery notes",
    arrange: async () => {
      const { client, noteId } = await manualNote();
      const lines = await getDeliveryNoteLinesForInvoicing([noteId]);
      return twice(() => createInvoiceFromDeliveryNotes(client, [noteId], lines));
    },
    table: "invoices",
    documents: 1,
    counter: ["fc_document_counter", 1],
    refusal: "Le bon de livraison BL-00001 est déjà rattaché à une facture.",
  },
  {
    name: "deleting an invoice",
    arrange: async () => {
      const { invoiceId } = await invoicedNote();
      return twice(() => deleteInvoice(invoiceId));
    },
    table: "invoices",
    documents: -1,
    counter: ["fc_document_counter", -1],
    refusal: "Facture client introuvable.",
  },
  {
    name: "the same credit note",
    arrange: async () => {
      const { invoiceId, lineId } = await invoicedNote();
      return twice(() => createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineId, quantity: 2, return_to_stock: true }] }));
    },
    table: "credit_notes",
    documents: 1,
    movements: 1,
  },
  {
    name: "two credit notes that together exceed what was invoiced",
    arrange: async () => {
      const { invoiceId, lineId } = await invoicedNote();
      const credit = (quantity: number) => () =>
        createCreditNote({ invoiceId, lines: [{ invoice_item_id: lineId, quantity, return_to_stock: false }] });
      return [credit(2), credit(3)];
    },
    table: "credit_notes",
    documents: 1,
    movements: 0,
    refusal: /^Quantité avoir trop élevée pour « Vis »\. Maximum disponible : [01]\.$/,
  },
  {
    name: "rewriting a credit note",
    arrange: async () => {
      const { creditNoteId, lineId } = await creditNote();
      return twice(() => updateCreditNote(creditNoteId, { lines: [{ invoice_item_id: lineId, quantity: 1, return_to_stock: true }] }));
    },
    table: "credit_notes",
    documents: 0,
    movements: 2,
  },
  {
    name: "deleting a credit note",
    arrange: async () => {
      const { creditNoteId } = await creditNote();
      return twice(() => deleteCreditNote(creditNoteId));
    },
    table: "credit_notes",
    documents: -1,
    movements: 1,
    refusal: "Facture d'avoir introuvable.",
  },
  {
    name: "refunding a credit note",
    arrange: async () => {
      const { creditNoteId } = await creditNote(false);
      return twice(() => refundCreditNote({ creditNoteId, amount: 5, date: "2024-03-10", paymentMethod: "cash" }));
    },
    table: "credit_note_refunds",
    documents: 1,
  },
  {
    name: "attaching a credit note to an invoice",
    arrange: async () => {
      const { client, creditNoteId } = await creditNote(false);
      const product = await addProduct("Écrou", { stock: 10 });
      const target = await invoiceDeliveryNote(await createDeliveryNote(client, [{ product_id: product, quantity: 1, unit_price: 30 }]));
      return twice(() => attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: target, amount: 5, date: "2024-03-10" }));
    },
    table: "reglements",
    documents: 1,
  },
  {
    name: "deleting a sales order",
    arrange: async () => {
      const orderId = await order();
      return twice(() => deleteSalesOrder(orderId));
    },
    table: "sales_orders",
    documents: -1,
    counter: ["bc_document_counter", -1],
    refusal: "Bon de commande introuvable.",
  },
  {
    name: "deleting a quotation",
    arrange: async () => {
      const quotation = await createQuotation(await quotationInput());
      return twice(() => deleteQuotation(quotation));
    },
    table: "quotations",
    documents: -1,
    counter: ["devis_document_counter", -1],
  },
];

const count = async (table: string) => Number((await one<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`)).n);

describe("a double click", () => {
  it.each(cases)("on $name acts once", async ({ arrange, table, documents, counter, movements = 0, refusal }) => {
    const [first, second] = await arrange();
    const before = { documents: await count(table), movements: await count("stock_movements"), counter: counter ? await counterOf(counter[0]) : 0 };

    const settled = await Promise.allSettled([first(), second()]);

    const answered = settled.filter((result) => result.status === "fulfilled");
    const refused = settled.filter((result) => result.status === "rejected");
    if (refusal === undefined) {
      expect(refused).toEqual([]);
      expect(answered[1].value).toEqual(answered[0].value);
    } else {
      expect(answered).toHaveLength(1);
      expect(refused).toHaveLength(1);
      expect(String((refused[0].reason as Error).message)).toMatch(refusal);
    }
    expect(await count(table)).toBe(before.documents + documents);
    expect(await count("stock_movements")).toBe(before.movements + movements);
    if (counter) expect(await counterOf(counter[0])).toBe(before.counter + counter[1]);
  });
});
