// The roads that number a new document draw the number in the transaction that writes it: a failure
// after the document's insert leaves no number drawn, while a number some document already holds
// stays consumed, so that the retry takes the next one.
import { expect, it } from "vitest";
import { createDeliveryNote } from "./deliveryNotes";
import { createInvoiceFromSalesOrder } from "./invoicing";
import { createNumberedQuotation } from "./quotations";
import { createSalesOrder } from "./salesOrders";
import { addClient, addProduct, counterOf, db, dropFailure, expectRefusedUnchanged, injectFailure, one, withSalesHost } from "./testing/salesFixture";

withSalesHost();

const line = (product_id: number) => ({ product_id, quantity: 2, unit_price: 10, tva_rate: 19, remise: 0, total: 20 });

interface Road {
  table: string;
  lines: string;
  counter: string;
  kind: string;
  // Builds what the save needs and answers the save, which answers the new document's id.
  prepare(client: number, product: number): Promise<() => Promise<number>>;
  taken: string | RegExp;
}

const UNIQUE = /UNIQUE constraint failed/;

const roads: [string, Road][] = [
  [
    "the quotation editor",
    {
      table: "quotations",
      lines: "quotation_items",
      counter: "devis_document_counter",
      kind: "DEV",
      prepare: async (client, product) => async () =>
        (await createNumberedQuotation({ client_id: client, date: "2024-03-01", status: "draft", total_amount: 0, items: [line(product)] })).id,
      taken: "Un devis DEV-00001 existe déjà pour ce numéro.",
    },
  ],
  [
    "the sales order editor",
    {
      table: "sales_orders",
      lines: "sales_order_items",
      counter: "bc_document_counter",
      kind: "BC",
      prepare: async (client, product) => () => createSalesOrder({ client_id: client, date: "2024-03-01", items: [line(product)] }),
      taken: UNIQUE,
    },
  ],
  [
    "a manual delivery note",
    {
      table: "delivery_notes",
      lines: "delivery_note_items",
      counter: "bl_document_counter",
      kind: "BL",
      prepare: async (client, product) => () => createDeliveryNote(client, [line(product)]),
      taken: "Un bon de livraison BL-00001 existe déjà pour ce numéro.",
    },
  ],
  [
    "the invoice of a sales order",
    {
      table: "invoices",
      lines: "invoice_items",
      counter: "fc_document_counter",
      kind: "FC",
      prepare: async (client, product) => {
        const order = await createSalesOrder({ client_id: client, date: "2024-03-01", items: [line(product)] });
        return () => createInvoiceFromSalesOrder(order);
      },
      taken: UNIQUE,
    },
  ],
];

it.each(roads)("%s: a failed line draws no number; a number already taken stays consumed", async (_road, road) => {
  const client = await addClient();
  const save = await road.prepare(client, await addProduct("Vis", { stock: 10 }));
  await injectFailure(road.lines, "INSERT");
  await expectRefusedUnchanged(save, "injected failure");
  await dropFailure();

  const first = `${road.kind}-00001`;
  await db.execute(`INSERT INTO ${road.table} (document_number, client_id, date) VALUES (?, ?, '2024-01-01')`, [first, client]);
  await expectRefusedUnchanged(save, road.taken, [road.counter]);
  expect(await counterOf(road.counter)).toBe(1);
  const id = await save();
  expect((await one<{ document_number: string }>(`SELECT document_number FROM ${road.table} WHERE id = ?`, [id])).document_number).toBe(
    `${road.kind}-00002`,
  );
});
