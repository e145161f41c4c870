// The sales roads book their stock by the set. Each road is checked against a line-by-line booking
// of the same documents, written here as one addStockMovement per line: the movements (every field
// but the id and the clock of the time stamp), the stock of each article in each warehouse and its
// cached stock must be the same. Also: the statements of every save and stock question do not grow
// with the lines.
import { describe, expect, it } from "vitest";
import { addStockMovement, changeDeliveryNoteWarehouse, checkStockSufficiency, getProductStockByWarehouse } from "../../articles/services/stockLedger";
import type { StockMovementInput } from "../../articles/services/types";
import type { Executor } from "../../data/database";
import { createCreditNote, deleteCreditNote, updateCreditNote } from "./creditNotes";
import {
  checkOrderStockShortfall,
  checkStockShortfall,
  createDeliveryNote,
  createDeliveryNoteFromSalesOrder,
  createPartialDeliveryNote,
  deleteDeliveryNote,
  updateDeliveryNote,
  type DeliveryLineInput,
  type StockShortfall,
} from "./deliveryNotes";
import { invoiceDeliveryNote } from "./invoicing";
import { createQuotation, ensureSalesOrderForQuotation } from "./quotations";
import { generateDocumentNumber } from "./salesNumbers";
import { addClient, addProduct, db, one, orderOf, rows, statementsOf, withSalesHost } from "./testing/salesFixture";

withSalesHost();

// Two warehouses, the first the default one, used in the advanced mode; the simple mode ignores
// them, the warehouses a caller passes included.
async function useMode(advanced: boolean): Promise<number[]> {
  const ids: number[] = [];
  for (const name of ["Dépôt Nord", "Dépôt Sud"]) ids.push((await db.execute("INSERT INTO warehouses (name) VALUES (?)", [name])).lastInsertId);
  if (!advanced) return ids;
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES ('number_of_warehouses', '2'), ('default_warehouse_id', ?) " +
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [String(ids[0])],
  );
  return ids;
}

// ---- The line-by-line reference ----------------------------------------------------------------

interface StoredLine {
  product_id: number;
  quantity: number;
  is_service: number | null;
}

const noteLines = (noteId: number, executor: Executor = db) =>
  executor.select<StoredLine>(
    "SELECT dni.product_id, dni.quantity, p.is_service FROM delivery_note_items dni LEFT JOIN products p ON p.id = dni.product_id " +
      "WHERE dni.delivery_note_id = ? ORDER BY dni.id",
    [noteId],
  );

const creditReturnLines = (creditId: number) =>
  rows<StoredLine>(
    "SELECT cni.product_id, cni.quantity, p.is_service FROM credit_note_items cni LEFT JOIN products p ON p.id = cni.product_id " +
      "WHERE cni.credit_note_id = ? AND cni.return_to_stock = 1 ORDER BY cni.id",
    [creditId],
  );

// One movement per non-service line, in line order.
const perLine = (lines: StoredLine[], movement: (line: StoredLine) => StockMovementInput) =>
  lines.filter((line) => Number(line.is_service) !== 1).map(movement);

const noteMovements = (noteId: number, type: "IN" | "OUT", warehouseId: number | null, notes: string | null) => (line: StoredLine) => ({
  product_id: line.product_id,
  type,
  quantity: line.quantity,
  source: "bl",
  reference_id: noteId,
  warehouse_id: warehouseId,
  notes,
});

const creditMovements = (creditId: number, type: "IN" | "OUT", warehouseId: number | null, notes: string) => (line: StoredLine) => ({
  product_id: line.product_id,
  type,
  quantity: line.quantity,
  source: "avoir",
  reference_id: creditId,
  warehouse_id: warehouseId,
  notes,
});

interface Ledger {
  movements: Record<string, unknown>[];
  stocks: Record<string, unknown>[];
}

// The movements written after `sinceId` (the time stamp reduced to its form) and every article's
// stock by warehouse, in total from its movements, and cached.
async function readLedger(sinceId: number, executor: Executor): Promise<Ledger> {
  const written = await executor.select<Record<string, unknown>>("SELECT * FROM stock_movements WHERE id > ? ORDER BY id", [sinceId]);
  const movements = written.map(({ id: _id, created_at, ...row }) => ({ ...row, created_at: String(created_at).replace(/\d/g, "9") }));
  const articles = await executor.select<{ id: number; stock: number }>("SELECT id, stock FROM products ORDER BY id");
  const stocks = [];
  for (const article of articles) {
    const [total] = await executor.select<{ stock: number }>(
      "SELECT COALESCE(SUM(CASE WHEN type = 'IN' THEN quantity ELSE -quantity END), 0) AS stock FROM stock_movements WHERE product_id = ?",
      [article.id],
    );
    stocks.push({ id: article.id, cached: article.stock, total: total.stock, byWarehouse: await getProductStockByWarehouse(article.id, executor) });
  }
  return { movements, stocks };
}

class Rollback extends Error {}

// Runs the road, then books `reference()` (asked once the road has run) line by line in place of
// what the road booked, inside a transaction that is rolled back, and expects both ledgers equal.
async function expectAsLineByLine(road: () => Promise<unknown>, reference: () => Promise<StockMovementInput[]>): Promise<void> {
  const [{ last }] = await rows<{ last: number }>("SELECT COALESCE(MAX(id), 0) AS last FROM stock_movements");
  const cached = await rows<{ id: number; stock: number }>("SELECT id, stock FROM products");
  await road();
  const bySet = await readLedger(last, db);
  const inputs = await reference();
  let byLine: Ledger | undefined;
  await db
    .transaction(async (tx) => {
      await tx.execute("DELETE FROM stock_movements WHERE id > ?", [last]);
      for (const article of cached) await tx.execute("UPDATE products SET stock = ? WHERE id = ?", [article.stock, article.id]);
      for (const input of inputs) await addStockMovement(input, tx);
      byLine = await readLedger(last, tx);
      throw new Rollback();
    })
    .catch((error: unknown) => {
      if (!(error instanceof Rollback)) throw error;
    });
  expect(bySet.movements.length).toBe(inputs.length);
  expect(bySet).toEqual(byLine);
}

// The shortfall question as it was asked line by line: each entry against its article's stock.
async function shortfallsLineByLine(entries: { product_id: number; quantity: number }[], warehouseId: number | null): Promise<StockShortfall[]> {
  const shortfalls: StockShortfall[] = [];
  for (const entry of entries) {
    const article = await one<{ name: string; is_service: number } | undefined>("SELECT name, is_service FROM products WHERE id = ?", [entry.product_id]);
    if (article && Number(article.is_service) === 1) continue;
    const { currentStock } = await checkStockSufficiency(entry.product_id, 0, warehouseId);
    if (currentStock - entry.quantity < 0) {
      shortfalls.push({
        product_id: entry.product_id,
        product_name: article?.name ?? `Produit ${entry.product_id}`,
        requested_quantity: entry.quantity,
        current_stock: currentStock,
        resulting_stock: currentStock - entry.quantity,
      });
    }
  }
  return shortfalls;
}

// ---- The roads against the reference ----------------------------------------------------------

describe.each([
  ["the advanced mode with two warehouses", true],
  ["the simple mode", false],
])("the sales roads in %s", (_mode, advanced) => {
  it("book what a line-by-line booking books, and ask the stock questions as it asked them", async () => {
    const [north, south] = await useMode(advanced);
    const client = await addClient();
    const a = await addProduct("Vis");
    const b = await addProduct("Écrou");
    const service = await addProduct("Pose", { isService: true });
    const c = await addProduct("Rondelle");
    // Opening stock: of a in both warehouses, of b in the south one, of c none.
    await addStockMovement({ product_id: a, type: "IN", quantity: 5, source: "manual", warehouse_id: north });
    await addStockMovement({ product_id: b, type: "IN", quantity: 2, source: "manual", warehouse_id: south });
    await addStockMovement({ product_id: a, type: "IN", quantity: 1, source: "manual", warehouse_id: south });

    // The order's question and its full delivery: an article on two lines, a service, stock going negative.
    const order = await orderOf(client, [[a, 2], [service, 1], [b, 3], [a, 6], [c, 2]]);
    const orderLines = await rows<{ product_id: number; quantity: number }>(
      "SELECT soi.product_id, soi.quantity FROM sales_order_items soi WHERE soi.sales_order_id = ? ORDER BY soi.id",
      [order],
    );
    const asked = await checkOrderStockShortfall(order, north);
    expect(asked).toEqual(await shortfallsLineByLine(orderLines, north));
    expect(asked.map((shortfall) => shortfall.product_id)).toEqual(advanced ? [b, a, c] : [b, c]);
    let full = 0;
    await expectAsLineByLine(
      async () => (full = await createDeliveryNoteFromSalesOrder(order, north)),
      async () => perLine(await noteLines(full), noteMovements(full, "OUT", north, null)),
    );

    // The dialog's question and a partial delivery of another order.
    const other = await orderOf(client, [[a, 4], [b, 2], [service, 1]]);
    const quantities = new Map([[b, 2], [a, 1], [service, 1], [9999, 1]]);
    expect(await checkStockShortfall(quantities, south)).toEqual(
      await shortfallsLineByLine([a, b, service, 9999].map((id) => ({ product_id: id, quantity: quantities.get(id) ?? 0 })), south),
    );
    quantities.delete(9999);
    let partial = 0;
    await expectAsLineByLine(
      async () => (partial = await createPartialDeliveryNote(other, quantities, south)),
      async () => perLine(await noteLines(partial), noteMovements(partial, "OUT", south, null)),
    );

    // A manual note, then its edit: the stored lines come back in, the new ones go out.
    const typed = (lines: [number, number][]): DeliveryLineInput[] =>
      lines.map(([product_id, quantity]) => ({ product_id, quantity, unit_price: 10, tva_rate: 19, remise: 0 }));
    let manual = 0;
    await expectAsLineByLine(
      async () => (manual = await createDeliveryNote(client, typed([[b, 7], [service, 1], [a, 2], [b, 1]]), { warehouseId: south })),
      async () => perLine(await noteLines(manual), noteMovements(manual, "OUT", south, null)),
    );
    const stored = await noteLines(manual);
    const correction = `Correction modification BL #${manual}`;
    await expectAsLineByLine(
      () => updateDeliveryNote(manual, { client_id: client, date: "2024-05-02", items: typed([[a, 3], [service, 2], [b, 2], [c, 1], [a, 1]]) }),
      async () => [
        ...perLine(stored, noteMovements(manual, "IN", south, correction)),
        ...perLine(await noteLines(manual), noteMovements(manual, "OUT", south, correction)),
      ],
    );

    // The full delivery moves to the other warehouse (the advanced mode only), the partial one is deleted.
    if (advanced) {
      await expectAsLineByLine(
        () => changeDeliveryNoteWarehouse(full, south),
        async () =>
          (await noteLines(full))
            .filter((line) => Number(line.is_service) !== 1)
            .flatMap((line): StockMovementInput[] => [
              { product_id: line.product_id, type: "IN", quantity: line.quantity, source: "correction", reference_id: full, warehouse_id: north },
              { product_id: line.product_id, type: "OUT", quantity: line.quantity, source: "bl", reference_id: full, warehouse_id: south },
            ]),
      );
    }
    const partialLines = await noteLines(partial);
    const { document_number: partialNumber } = await one<{ document_number: string }>("SELECT document_number FROM delivery_notes WHERE id = ?", [partial]);
    await expectAsLineByLine(
      () => deleteDeliveryNote(partial),
      async () => perLine(partialLines, noteMovements(partial, "IN", south, `Annulation suppression BL ${partialNumber}`)),
    );

    // A credit note of the edited note's invoice takes goods back (an article on two lines, a
    // service asked back, a line not asked back), then is rewritten and deleted.
    const invoice = await invoiceDeliveryNote(manual);
    const invoiceLines = await rows<{ id: number; product_id: number }>("SELECT id, product_id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoice]);
    const lineOf = (productId: number) => invoiceLines.find((line) => line.product_id === productId)?.id ?? 0;
    const credit = (lines: [number, number, boolean][]) =>
      lines.map(([productId, quantity, back]) => ({ invoice_item_id: lineOf(productId), quantity, return_to_stock: back }));
    let creditId = 0;
    const numberOf = async () => (await one<{ document_number: string }>("SELECT document_number FROM credit_notes WHERE id = ?", [creditId])).document_number;
    const returnWarehouse = north;
    await expectAsLineByLine(
      async () => (creditId = await createCreditNote({ invoiceId: invoice, lines: credit([[a, 1, true], [b, 2, true], [service, 1, true], [c, 1, false], [a, 2, true]]) })),
      async () => perLine(await creditReturnLines(creditId), creditMovements(creditId, "IN", returnWarehouse, `Retour suite à ${await numberOf()}`)),
    );
    const returned = await creditReturnLines(creditId);
    await expectAsLineByLine(
      () => updateCreditNote(creditId, { lines: credit([[b, 1, true], [a, 3, true], [c, 1, true]]) }),
      async () => [
        ...perLine(returned, creditMovements(creditId, "OUT", returnWarehouse, `Annulation ligne avant modification ${await numberOf()}`)),
        ...perLine(await creditReturnLines(creditId), creditMovements(creditId, "IN", returnWarehouse, `Retour suite à ${await numberOf()}`)),
      ],
    );
    const rewritten = await creditReturnLines(creditId);
    const creditNumber = await numberOf();
    await expectAsLineByLine(
      () => deleteCreditNote(creditId),
      async () => perLine(rewritten, creditMovements(creditId, "OUT", returnWarehouse, `Annulation suppression avoir ${creditNumber}`)),
    );
  });
});

// ---- Statements that do not grow with the lines ------------------------------------------------

describe("the statements of the sales roads", () => {
  // Each road builds what its save needs for a document of `count` lines and answers that save.
  type Road = (setup: { client: number; articles: number[]; warehouse: number }, count: number) => Promise<() => Promise<unknown>>;

  const typedLines = (articles: number[], count: number) =>
    articles.slice(0, count).map((product_id, at) => ({ product_id, quantity: 1 + (at % 3), unit_price: 12.5, tva_rate: 19, remise: 0, total: 0 }));
  const orderOfLines = (client: number, articles: number[], count: number) =>
    orderOf(client, typedLines(articles, count).map((line): [number, number] => [line.product_id, line.quantity]));
  const quantitiesOf = (articles: number[], count: number) => new Map(typedLines(articles, count).map((line) => [line.product_id, line.quantity]));
  const note = (client: number, articles: number[], count: number, warehouse: number) =>
    createDeliveryNote(client, typedLines(articles, count), { warehouseId: warehouse });
  // An invoiced note whose invoice has a credit note that took goods back.
  const invoicedNote = async (client: number, articles: number[], count: number, warehouse: number) => {
    const noteId = await note(client, articles, count, warehouse);
    const invoiceId = await invoiceDeliveryNote(noteId);
    const lines = await rows<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoiceId]);
    return { noteId, invoiceId, lines: lines.map((line) => ({ invoice_item_id: line.id, quantity: 1, return_to_stock: true })) };
  };

  const roads: [string, Road][] = [
    ["the order's stock question", async ({ client, articles, warehouse }, count) => {
      const order = await orderOfLines(client, articles, count);
      return () => checkOrderStockShortfall(order, warehouse);
    }],
    ["the order's full delivery", async ({ client, articles, warehouse }, count) => {
      const order = await orderOfLines(client, articles, count);
      return () => createDeliveryNoteFromSalesOrder(order, warehouse);
    }],
    ["a partial delivery", async ({ client, articles, warehouse }, count) => {
      const order = await orderOfLines(client, articles, count);
      return () => createPartialDeliveryNote(order, quantitiesOf(articles, count), warehouse);
    }],
    ["the order of a quotation delivered from the dialog", async ({ client, articles }, count) => {
      const quotation = await createQuotation({
        document_number: await generateDocumentNumber("DEV"),
        client_id: client,
        date: "2024-03-01",
        status: "draft",
        total_amount: 0,
        items: typedLines(articles, count),
      });
      return () => ensureSalesOrderForQuotation(quotation);
    }],
    ["the dialog's stock question", async ({ articles, warehouse }, count) => () => checkStockShortfall(quantitiesOf(articles, count), warehouse)],
    ["a manual delivery note", async ({ client, articles, warehouse }, count) => () => note(client, articles, count, warehouse)],
    ["the edit of an invoiced note whose invoice has returns", async ({ client, articles, warehouse }, count) => {
      const { noteId, invoiceId, lines } = await invoicedNote(client, articles, count, warehouse);
      await createCreditNote({ invoiceId, lines });
      const items = typedLines(articles, count).map((line) => ({ ...line, quantity: line.quantity + 1 }));
      return () => updateDeliveryNote(noteId, { client_id: client, date: "2024-03-02", items });
    }],
    ["a note's deletion", async ({ client, articles, warehouse }, count) => {
      const noteId = await note(client, articles, count, warehouse);
      return () => deleteDeliveryNote(noteId);
    }],
    ["a note's change of warehouse", async ({ client, articles, warehouse }, count) => {
      const noteId = await note(client, articles, count, warehouse);
      const [other] = await rows<{ id: number }>("SELECT id FROM warehouses WHERE id != ? ORDER BY id LIMIT 1", [warehouse]);
      return () => changeDeliveryNoteWarehouse(noteId, other.id);
    }],
    ["a credit note with returns", async ({ client, articles, warehouse }, count) => {
      const { invoiceId, lines } = await invoicedNote(client, articles, count, warehouse);
      return () => createCreditNote({ invoiceId, lines });
    }],
    ["a credit note's edit", async ({ client, articles, warehouse }, count) => {
      const { invoiceId, lines } = await invoicedNote(client, articles, count, warehouse);
      const creditId = await createCreditNote({ invoiceId, lines });
      return () => updateCreditNote(creditId, { lines });
    }],
    ["a credit note's deletion", async ({ client, articles, warehouse }, count) => {
      const { invoiceId, lines } = await invoicedNote(client, articles, count, warehouse);
      const creditId = await createCreditNote({ invoiceId, lines });
      return () => deleteCreditNote(creditId);
    }],
  ];

  it.each(roads)("%s sends as many statements for 300 lines as for 10", async (_road, road) => {
    const [warehouse] = await useMode(true);
    const client = await addClient();
    await db.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) " +
        "INSERT INTO products (name, buy_price, sell_price) SELECT 'Article ' || i, 1, 10 + i FROM n",
    );
    const articles = (await rows<{ id: number }>("SELECT id FROM products ORDER BY id")).map((row) => row.id);
    const counts = [];
    for (const count of [10, 300]) counts.push(await statementsOf(await road({ client, articles, warehouse }, count)));
    expect(counts[1]).toBe(counts[0]);
  });
});
