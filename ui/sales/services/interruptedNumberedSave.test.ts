// Long saves of the sales documents killed at many points of their progress, on the real host: the
// program is killed (SIGKILL) once the save has sent its Nth statement, either as soon as that
// statement has left (it may or may not have run) or once it has been answered. The next start must
// find the save whole or not begun: a new document whole with its number and its stock, or neither,
// and the counter where the series goes on without a hole; a note edited or deleted with all of its
// stock, or not at all. Kill points are counted in statements, never in time, so a busy machine
// changes nothing.
import { afterAll, afterEach, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import { freshStart, newHome, removeHome } from "../../data/testing/dataLayer";
import { countStatements, killDuring } from "../../data/testing/killedSave";

const LINES = 300;

let host: TestHost | undefined;
const homes: string[] = [];
afterEach(async () => {
  await host?.stop();
  host = undefined;
});
afterAll(() => homes.forEach(removeHome));

async function start(home: string) {
  const layer = await freshStart(home);
  host = layer.host;
  await layer.initDatabase();
  return {
    ...layer,
    ...(await import("./creditNotes")),
    ...(await import("./deliveryNotes")),
    ...(await import("./invoicing")),
    ...(await import("./salesOrders")),
    ...(await import("../../host/invoke")),
  };
}

type Layer = Awaited<ReturnType<typeof start>>;

// The articles and the client every save uses, written once in a few statements.
async function seed(layer: Layer): Promise<void> {
  await layer.main.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LINES})
     INSERT INTO products (name, buy_price, sell_price, stock) SELECT 'Article ' || i, 1, 10 + i, 0 FROM n`,
  );
  await layer.main.execute("INSERT INTO clients (societe, nom) VALUES ('Société Alpha', 'Ali')");
}

async function clientOf(layer: Layer): Promise<number> {
  return (await layer.main.select<{ id: number }>("SELECT id FROM clients LIMIT 1"))[0].id;
}

async function typedLines(layer: Layer) {
  const products = await layer.main.select<{ id: number }>("SELECT id FROM products ORDER BY id");
  return products.map((product, i) => ({ product_id: product.id, quantity: 1 + (i % 3), unit_price: 12.5, tva_rate: 19, remise: 0, total: 0 }));
}

interface Road {
  name: string;
  // Builds what one save needs and answers that save.
  prepare(layer: Layer): Promise<() => Promise<unknown>>;
  // Expects the books whole after a start and answers how many saves of the road they hold.
  settled(layer: Layer): Promise<number>;
}

interface Series {
  table: string;
  kind: string;
  counter: string;
  // The documents of the series that are not whole.
  incomplete: string;
}

// Articles whose cached stock is not what their movements sum to.
const STOCK_APART = `SELECT p.name FROM products p
  WHERE p.stock != (SELECT COALESCE(SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END), 0) FROM stock_movements m WHERE m.product_id = p.id)`;

// Delivery notes that are not whole: finalized, with every line and one exit a line, and their
// sales order (if any) in the status the delivery gives it; orders moved on without a note.
const notesApart = (orderStatus: string) => `SELECT dn.document_number FROM delivery_notes dn
  WHERE dn.status != 'finalized'
     OR (SELECT COUNT(*) FROM delivery_note_items i WHERE i.delivery_note_id = dn.id) != ${LINES}
     OR (SELECT COUNT(*) FROM stock_movements m WHERE m.source = 'bl' AND m.reference_id = dn.id AND m.type = 'OUT') != ${LINES}
     OR (dn.sales_order_id IS NOT NULL AND (SELECT status FROM sales_orders o WHERE o.id = dn.sales_order_id) != '${orderStatus}')
  UNION ALL SELECT o.document_number FROM sales_orders o
    WHERE o.status != 'pending' AND NOT EXISTS (SELECT 1 FROM delivery_notes dn WHERE dn.sales_order_id = o.id)
  UNION ALL ${STOCK_APART}`;

// The same, and no exit of a note that is not there.
const deliveriesApart = (orderStatus: string) => `${notesApart(orderStatus)}
  UNION ALL SELECT 'exit without note' FROM stock_movements m WHERE m.source = 'bl' AND m.reference_id NOT IN (SELECT id FROM delivery_notes)`;

const numbered = (series: Series) => (layer: Layer) => expectUnbrokenSeries(layer, series);

// A manual note, or an order, of the typed lines: one per article.
async function noteOfEveryArticle(layer: Layer): Promise<number> {
  return layer.createDeliveryNote(await clientOf(layer), await typedLines(layer), { date: "2025-03-01" });
}

async function orderOfEveryArticle(layer: Layer): Promise<number> {
  return layer.createSalesOrder({ client_id: await clientOf(layer), date: "2025-03-01", items: await typedLines(layer) });
}

// Per note: its date, its lines and their quantities, its movements and what they took out of stock.
const NOTE_SUMS = `SELECT dn.id, dn.date,
    (SELECT COUNT(*) FROM delivery_note_items i WHERE i.delivery_note_id = dn.id) AS lines,
    (SELECT SUM(i.quantity) FROM delivery_note_items i WHERE i.delivery_note_id = dn.id) AS quantity,
    (SELECT COUNT(*) FROM stock_movements m WHERE m.source = 'bl' AND m.reference_id = dn.id) AS movements,
    (SELECT -SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END) FROM stock_movements m
      WHERE m.source = 'bl' AND m.reference_id = dn.id) AS delivered
  FROM delivery_notes dn ORDER BY dn.id`;

// The invoices numbered without a hole, each with every line and what `also` asks of it (alias f).
const invoices = (also = "") =>
  numbered({
    table: "invoices",
    kind: "FC",
    counter: "fc_document_counter",
    incomplete: `SELECT f.document_number FROM invoices f
      WHERE (SELECT COUNT(*) FROM invoice_items i WHERE i.invoice_id = f.id) != ${LINES} ${also}
      UNION ALL SELECT 'line without invoice' FROM invoice_items i WHERE i.invoice_id NOT IN (SELECT id FROM invoices)`,
  });

const BL: Omit<Series, "incomplete"> = { table: "delivery_notes", kind: "BL", counter: "bl_document_counter" };

// The quantities of `typedLines` summed, and one more a line.
const TYPED_SUM = Array.from({ length: LINES }, (_line, i) => 1 + (i % 3)).reduce((sum, quantity) => sum + quantity, 0);
const EDITED_SUM = TYPED_SUM + LINES;

const roads: Road[] = [
  {
    name: "an invoice from a delivery note of 300 lines",
    async prepare(layer) {
      const note = await layer.main.execute(
        "INSERT INTO delivery_notes (document_number, client_id, date, status) " +
          "VALUES ('BL-' || printf('%05d', (SELECT COUNT(*) + 1 FROM delivery_notes)), ?, '2025-03-01', 'finalized')",
        [await clientOf(layer)],
      );
      await layer.main.execute(
        "INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity, unit_price, tva_rate, remise) " +
          "SELECT ?, id, 2, sell_price, 19, 0 FROM products ORDER BY id",
        [note.lastInsertId],
      );
      return () => layer.invoiceDeliveryNote(note.lastInsertId);
    },
    settled: invoices("OR (SELECT COUNT(*) FROM delivery_notes dn WHERE dn.invoice_id = f.id) != 1"),
  },
  {
    name: "a manual invoice of 300 lines",
    async prepare(layer) {
      const client = await clientOf(layer);
      const lines = (await typedLines(layer)).map((line) => ({ ...line, total: line.quantity * line.unit_price }));
      return () => layer.createManualInvoice(client, lines, { date: "2025-03-01" });
    },
    settled: invoices(),
  },
  {
    name: "a manual delivery note of 300 lines, with its stock exits",
    async prepare(layer) {
      const client = await clientOf(layer);
      const lines = await typedLines(layer);
      return () => layer.createDeliveryNote(client, lines, { date: "2025-03-01" });
    },
    settled: numbered({ ...BL, incomplete: deliveriesApart("") }),
  },
  {
    name: "the full delivery of an order of 300 lines",
    async prepare(layer) {
      const order = await orderOfEveryArticle(layer);
      return () => layer.createDeliveryNoteFromSalesOrder(order);
    },
    settled: numbered({ ...BL, incomplete: deliveriesApart("delivered") }),
  },
  {
    name: "a partial delivery of 300 lines",
    async prepare(layer) {
      const order = await orderOfEveryArticle(layer);
      const products = await layer.main.select<{ id: number }>("SELECT id FROM products ORDER BY id");
      return () => layer.createPartialDeliveryNote(order, new Map(products.map((product) => [product.id, 1])));
    },
    settled: numbered({ ...BL, incomplete: deliveriesApart("confirmed") }),
  },
  {
    name: "the edit of a delivery note of 300 lines",
    async prepare(layer) {
      const note = await noteOfEveryArticle(layer);
      const update = {
        client_id: await clientOf(layer),
        date: "2025-03-02",
        items: (await typedLines(layer)).map((line) => ({ ...line, quantity: line.quantity + 1 })),
      };
      return () => layer.updateDeliveryNote(note, update);
    },
    // Each note as made, or edited whole: its new date, its new lines, their stock reversed and booked again.
    async settled(layer) {
      await expectUnbrokenSeries(layer, { ...BL, incomplete: STOCK_APART });
      const notes = await layer.main.select<{ date: string; lines: number; quantity: number; movements: number; delivered: number }>(NOTE_SUMS);
      const edited = notes.filter((note) => note.date === "2025-03-02");
      expect(notes.map(({ date, lines, quantity, movements, delivered }) => ({ date, lines, quantity, movements, delivered }))).toEqual(
        notes.map((note) =>
          note.date === "2025-03-02"
            ? { date: note.date, lines: LINES, quantity: EDITED_SUM, movements: 3 * LINES, delivered: EDITED_SUM }
            : { date: "2025-03-01", lines: LINES, quantity: TYPED_SUM, movements: LINES, delivered: TYPED_SUM },
        ),
      );
      return edited.length;
    },
  },
  {
    name: "the deletion of a delivery note of 300 lines",
    prepare: async (layer) => {
      const note = await noteOfEveryArticle(layer);
      return () => layer.deleteDeliveryNote(note);
    },
    // The notes left are whole and numbered without a hole, their number given back; each deleted
    // note gave all of its stock back.
    async settled(layer) {
      await expectUnbrokenSeries(layer, { ...BL, incomplete: notesApart("") });
      const deleted = await layer.main.select<{ movements: number; delivered: number }>(
        `SELECT COUNT(*) AS movements, SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END) AS delivered
         FROM stock_movements m WHERE m.source = 'bl' AND m.reference_id NOT IN (SELECT id FROM delivery_notes) GROUP BY m.reference_id`,
      );
      expect(deleted).toEqual(deleted.map(() => ({ movements: 2 * LINES, delivered: 0 })));
      return deleted.length;
    },
  },
  {
    name: "a credit note of 300 lines taking their goods back",
    prepare: async (layer) => {
      const invoice = await layer.invoiceDeliveryNote(await noteOfEveryArticle(layer));
      const lines = await layer.main.select<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoice]);
      return () =>
        layer.createCreditNote({ invoiceId: invoice, lines: lines.map((line) => ({ invoice_item_id: line.id, quantity: 1, return_to_stock: true })) });
    },
    // Each credit note with all of its lines and one return a line; no return without its credit note.
    async settled(layer) {
      const apart = await layer.main.select(
        `SELECT cn.document_number FROM credit_notes cn
         WHERE (SELECT COUNT(*) FROM credit_note_items i WHERE i.credit_note_id = cn.id AND i.return_to_stock = 1) != ${LINES}
            OR (SELECT COUNT(*) FROM stock_movements m WHERE m.source = 'avoir' AND m.reference_id = cn.id AND m.type = 'IN') != ${LINES}
         UNION ALL SELECT 'return without credit note' FROM stock_movements m WHERE m.source = 'avoir' AND m.reference_id NOT IN (SELECT id FROM credit_notes)
         UNION ALL ${STOCK_APART}`,
      );
      expect(apart).toEqual([]);
      const [{ count }] = await layer.main.select<{ count: number }>("SELECT COUNT(*) AS count FROM credit_notes");
      return count;
    },
  },
];

const numberOf = (kind: string, value: number) => `${kind}-${String(value).padStart(5, "0")}`;

// The documents of the kind are numbered 1 to n without a hole, each whole, and the counter is n.
async function expectUnbrokenSeries(layer: Layer, series: Series): Promise<number> {
  const numbers = (await layer.main.select<{ document_number: string }>(`SELECT document_number FROM ${series.table} ORDER BY id`)).map(
    (row) => row.document_number,
  );
  const [counter] = await layer.main.select<{ last_number: number }>(`SELECT last_number FROM ${series.counter} WHERE id = 1`);
  expect({ numbers, incomplete: await layer.main.select(series.incomplete), counter: counter.last_number }).toEqual({
    numbers: numbers.map((_number, i) => numberOf(series.kind, i + 1)),
    incomplete: [],
    counter: numbers.length,
  });
  return numbers.length;
}

it.each(roads)("leaves $name whole, or not begun, wherever the program is killed", async (road) => {
  const home = newHome();
  homes.push(home);
  let layer = await start(home);
  await seed(layer);
  // One save run through gives the number of statements a save sends.
  const { total: statements } = await countStatements(layer, await road.prepare(layer));
  expect(await road.settled(layer)).toBe(1);

  // Points spread over the whole save, its first and last statements included.
  const points = [...new Set([1, 2, 3, 5, 8, ...[0.25, 0.5, 0.75, 0.95].map((share) => Math.ceil(share * statements)), statements])];
  const kills = points.flatMap((at) => [
    { at, answered: false },
    { at, answered: true },
  ]);
  let count = 1;
  const outcomes = new Set<string>();
  for (const { at, answered } of kills) {
    await killDuring(layer, await road.prepare(layer), at, answered);
    host = undefined;
    layer = await start(home);
    const after = await road.settled(layer);
    outcomes.add(after > count ? "kept" : "dropped");
    count = after;
  }
  // The kills fell on both sides of the commit.
  expect([...outcomes].sort()).toEqual(["dropped", "kept"]);
  // The next save takes the next number of the series.
  const before = count;
  await (await road.prepare(layer))();
  expect(await road.settled(layer)).toBe(before + 1);
}, 180_000);
