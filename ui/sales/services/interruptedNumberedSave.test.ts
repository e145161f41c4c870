// Long numbered saves killed at many points of their progress, on the real host: the program is
// killed (SIGKILL) once the save has sent its Nth statement, either as soon as that statement has
// left (it may or may not have run) or once it has been answered. The next start must find the
// document whole with its number, or neither, and the counter where the series goes on without a
// hole. Kill points are counted in statements, never in time, so a busy machine changes nothing.
import { afterAll, afterEach, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import { freshStart, newHome, removeHome } from "../../data/testing/dataLayer";

const LINES = 300;
// A delivery note books a stock exit per line, many statements each: fewer lines make it as long.
const NOTE_LINES = 40;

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
    ...(await import("./deliveryNotes")),
    ...(await import("./invoicing")),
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
  table: string;
  kind: string;
  counter: string;
  // Builds what one save needs and answers that save.
  prepare(layer: Layer): Promise<() => Promise<unknown>>;
  // The documents of the road that are not whole.
  incomplete: string;
}

const roads: Road[] = [
  {
    name: "an invoice from a delivery note of 300 lines",
    table: "invoices",
    kind: "FC",
    counter: "fc_document_counter",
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
    incomplete: `SELECT f.document_number FROM invoices f
      WHERE (SELECT COUNT(*) FROM invoice_items i WHERE i.invoice_id = f.id) != ${LINES}
         OR (SELECT COUNT(*) FROM delivery_notes dn WHERE dn.invoice_id = f.id) != 1
      UNION ALL SELECT 'line without invoice' FROM invoice_items i WHERE i.invoice_id NOT IN (SELECT id FROM invoices)`,
  },
  {
    name: "a manual invoice of 300 lines",
    table: "invoices",
    kind: "FC",
    counter: "fc_document_counter",
    async prepare(layer) {
      const client = await clientOf(layer);
      const lines = (await typedLines(layer)).map((line) => ({ ...line, total: line.quantity * line.unit_price }));
      return () => layer.createManualInvoice(client, lines, { date: "2025-03-01" });
    },
    incomplete: `SELECT f.document_number FROM invoices f
      WHERE (SELECT COUNT(*) FROM invoice_items i WHERE i.invoice_id = f.id) != ${LINES}
      UNION ALL SELECT 'line without invoice' FROM invoice_items i WHERE i.invoice_id NOT IN (SELECT id FROM invoices)`,
  },
  {
    name: `a delivery note of ${NOTE_LINES} lines, with its stock exits`,
    table: "delivery_notes",
    kind: "BL",
    counter: "bl_document_counter",
    async prepare(layer) {
      const client = await clientOf(layer);
      const lines = (await typedLines(layer)).slice(0, NOTE_LINES);
      return () => layer.createDeliveryNote(client, lines, { date: "2025-03-01" });
    },
    incomplete: `SELECT dn.document_number FROM delivery_notes dn
      WHERE dn.status != 'finalized'
         OR (SELECT COUNT(*) FROM delivery_note_items i WHERE i.delivery_note_id = dn.id) != ${NOTE_LINES}
         OR (SELECT COUNT(*) FROM stock_movements m WHERE m.source = 'bl' AND m.reference_id = dn.id) != ${NOTE_LINES}
      UNION ALL SELECT 'exit without note' FROM stock_movements m WHERE m.reference_id NOT IN (SELECT id FROM delivery_notes)
      UNION ALL SELECT p.name FROM products p
        WHERE p.stock != -(SELECT COALESCE(SUM(m.quantity), 0) FROM stock_movements m WHERE m.product_id = p.id)`,
  },
];

const isStatement = (cmd: string) => cmd === "plugin:sql|execute" || cmd === "plugin:sql|select";

// Runs `save` and answers how many statements it sent.
async function countStatements(layer: Layer, save: () => Promise<unknown>): Promise<number> {
  const transport = layer.host.transport;
  let sent = 0;
  layer.setTransport({
    send(cmd, args, streamed) {
      if (isStatement(cmd)) sent += 1;
      return transport.send(cmd, args, streamed);
    },
  });
  await save();
  layer.setTransport(transport);
  return sent;
}

// Runs `save` and kills the program at its `at`th statement: right after sending it, or once it is
// answered. Nothing reaches the program after that statement.
async function killDuring(layer: Layer, save: () => Promise<unknown>, at: number, answered: boolean): Promise<void> {
  const { transport, process } = layer.host;
  const exited = new Promise((resolve) => process.once("exit", resolve));
  let sent = 0;
  layer.setTransport({
    async send(cmd, args, streamed) {
      if (sent >= at) return new Promise<string>(() => undefined);
      if (isStatement(cmd)) sent += 1;
      if (sent < at) return transport.send(cmd, args, streamed);
      const answer = transport.send(cmd, args, streamed).catch(() => undefined);
      if (answered) await answer;
      process.kill("SIGKILL");
      return new Promise<string>(() => undefined);
    },
  });
  void save().catch(() => undefined);
  await exited;
  host = undefined;
}

const numberOf = (kind: string, value: number) => `${kind}-${String(value).padStart(5, "0")}`;

// The documents of the kind are numbered 1 to n without a hole, each whole, and the counter is n.
async function expectUnbrokenSeries(layer: Layer, road: Road): Promise<number> {
  const numbers = (await layer.main.select<{ document_number: string }>(`SELECT document_number FROM ${road.table} ORDER BY id`)).map(
    (row) => row.document_number,
  );
  const [counter] = await layer.main.select<{ last_number: number }>(`SELECT last_number FROM ${road.counter} WHERE id = 1`);
  expect({ numbers, incomplete: await layer.main.select(road.incomplete), counter: counter.last_number }).toEqual({
    numbers: numbers.map((_number, i) => numberOf(road.kind, i + 1)),
    incomplete: [],
    counter: numbers.length,
  });
  return numbers.length;
}

it.each(roads)("leaves $name whole with its number, or neither, wherever the program is killed", async (road) => {
  const home = newHome();
  homes.push(home);
  let layer = await start(home);
  await seed(layer);
  // One save run through gives the number of statements a save sends.
  const statements = await countStatements(layer, await road.prepare(layer));
  expect(await expectUnbrokenSeries(layer, road)).toBe(1);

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
    layer = await start(home);
    const after = await expectUnbrokenSeries(layer, road);
    outcomes.add(after > count ? "kept" : "dropped");
    count = after;
  }
  // The kills fell on both sides of the commit.
  expect([...outcomes].sort()).toEqual(["dropped", "kept"]);
  // The next save takes the next number of the series.
  const before = count;
  await (await road.prepare(layer))();
  expect(await expectUnbrokenSeries(layer, road)).toBe(before + 1);
}, 180_000);
