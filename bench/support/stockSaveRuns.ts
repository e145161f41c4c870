// Run by bench/stockSaves.ts in a process of its own (the data layer starts once per process), from
// this tree or from a copy of an earlier commit's (the reference): every save that moves stock, once
// each, on the starting books of BENCH_LINES lines (./stockBooks.ts), put back before each save.
// A save may first need a document of its own (the delivery note it invoices, the stock entry it
// edits): that is written by the same tree's services, before the save's clock starts. Each save is
// timed through browser mode's transport (the real host, `velmora --serve`) and its bridge calls
// counted at the transport. With BENCH_ROWS=1, the rows it leaves in both ledgers (and the answer
// of a question) are written too, for the comparison of the trees.
// Writes the figures to BENCH_OUT as JSON. Only the services that every version has are used here,
// each with its default handles.
import { writeFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { startHost } from "../../tests/support/host";
import { changeDeliveryNoteWarehouse } from "../../ui/articles/services/stockLedger";
import { createStockMovementGroup, deleteStockMovementGroup, updateStockMovementGroup, type StockGroupLineInput } from "../../ui/articles/services/stockGroups";
import { getConsumablesDatabase, getDatabase } from "../../ui/data/handles";
import { initDatabase } from "../../ui/data/init";
import { setTransport, type InvokeArgs } from "../../ui/host/invoke";
import { createGoodsReceipt } from "../../ui/purchasing/services/goodsReceipts";
import { createSupplierInvoice } from "../../ui/purchasing/services/supplierInvoices";
import type { SupplierDocumentInput, SupplierDocumentLine } from "../../ui/purchasing/services/supplierDocumentLines";
import { createCreditNote } from "../../ui/sales/services/creditNotes";
import {
  checkOrderStockShortfall,
  createDeliveryNote,
  createDeliveryNoteFromSalesOrder,
  createPartialDeliveryNote,
  deleteDeliveryNote,
  updateDeliveryNote,
  type DeliveryLineInput,
} from "../../ui/sales/services/deliveryNotes";
import { invoiceDeliveryNote } from "../../ui/sales/services/invoicing";
import {
  articlePrice,
  BOOKS_DAY,
  CLIENT_ID,
  CONSUMABLE_BASE,
  keepBooks,
  ORDER_ID,
  orderedQuantity,
  restoreBooks,
  seedStockBooks,
  stockRows,
  SUPPLIER_ID,
  switchToTwoWarehouses,
  type StockBooks,
} from "./stockBooks";

export interface SaveFigure {
  key: string;
  ms: number;
  calls: number;
  rows?: unknown; // what the save left in both ledgers
  answer?: unknown; // what a question answered
}

interface SaveCase {
  key: string;
  // Untimed: the document the save works on, when it needs one (its id).
  prepare?: (books: StockBooks) => Promise<number>;
  save: (books: StockBooks, prepared: number) => Promise<unknown>;
  answers?: boolean; // a question: its answer is compared, not only the rows
}

const lines = Number(process.env.BENCH_LINES ?? 300);
const out = process.env.BENCH_OUT;
const withRows = process.env.BENCH_ROWS === "1";
if (!out) throw new Error("BENCH_OUT is needed");

const STAMP = `${BOOKS_DAY}T09:00:00`;
// An edit as the editor sends it back: every tenth line left out, every other one changed, and a
// tenth more lines added from the spare ones.
const edited = <T>(kept: T[], spare: T[], change: (line: T) => T): T[] => [
  ...kept.filter((_, at) => at % 10 !== 9).map((line, at) => (at % 2 === 0 ? change(line) : line)),
  ...spare.slice(0, Math.max(1, Math.floor(kept.length / 10))),
];

const noteLines = (ids: number[]): DeliveryLineInput[] =>
  ids.map((id) => ({ product_id: id, quantity: 1 + (id % 3), unit_price: articlePrice(id), tva_rate: 19, remise: 0 }));
const manualNote = (books: StockBooks, warehouseId?: number) =>
  createDeliveryNote(CLIENT_ID, noteLines(books.products.slice(0, books.lines)), { date: BOOKS_DAY, warehouseId });

const groupLine = (id: number): StockGroupLineInput => ({ product_id: id, is_consumable: id > CONSUMABLE_BASE, quantity: 2 + (id % 5) });
// Half articles, half consumables.
const mixedIds = (books: StockBooks, count: number) => [
  ...books.stockArticles.slice(0, Math.ceil(count / 2)),
  ...books.consumables.slice(0, Math.floor(count / 2)),
];
const mixedEntry = (books: StockBooks) =>
  createStockMovementGroup({ type: "IN", source: "achat", created_at: STAMP, lines: mixedIds(books, books.lines).map(groupLine) });

function supplierDocument(books: StockBooks, reference: string): SupplierDocumentInput {
  const documentLines: SupplierDocumentLine[] = mixedIds(books, books.lines).map((id) => {
    const quantity = 1 + (id % 4);
    const total = quantity * 3;
    return { product_id: id, product_name: `Article ${id}`, quantity, unit_price: 3, remise: 0, tva_rate: 19, total, tva_amount: Math.round(total * 190) / 1000 };
  });
  const subtotal = documentLines.reduce((sum, line) => sum + line.total, 0);
  const tva = Math.round(subtotal * 190) / 1000;
  return { document_number: reference, fournisseur_id: SUPPLIER_ID, date: BOOKS_DAY, subtotal, tva_amount: tva, total_amount: subtotal + tva, effective_tva_rate: 0.19, lines: documentLines };
}

const CASES: SaveCase[] = [
  { key: "invoice", prepare: manualNote, save: (_, note) => invoiceDeliveryNote(note) },
  {
    key: "entry",
    save: (books) => createStockMovementGroup({ type: "IN", source: "achat", created_at: STAMP, lines: books.stockArticles.slice(0, books.lines).map(groupLine) }),
  },
  { key: "mixedEntry", save: mixedEntry },
  {
    key: "entryEdit",
    prepare: mixedEntry,
    save: (books, group) => {
      const kept = mixedIds(books, books.lines).map(groupLine);
      const spare = [...books.stockArticles.slice(Math.ceil(books.lines / 2)), ...books.consumables.slice(Math.floor(books.lines / 2))].map(groupLine);
      return updateStockMovementGroup(group, edited(kept, spare, (line) => ({ ...line, quantity: Number(line.quantity) + 1 })));
    },
  },
  { key: "entryDeletion", prepare: mixedEntry, save: (_, group) => deleteStockMovementGroup(group) },
  {
    key: "exit",
    save: (books) =>
      createStockMovementGroup({ type: "OUT", source: "sortie_stock", notes: "Atelier", created_at: STAMP, lines: books.consumables.slice(0, books.lines).map(groupLine) }),
  },
  { key: "question", save: () => checkOrderStockShortfall(ORDER_ID, null), answers: true },
  { key: "orderDelivery", save: () => createDeliveryNoteFromSalesOrder(ORDER_ID, null) },
  {
    key: "partialDelivery",
    save: (books) =>
      createPartialDeliveryNote(ORDER_ID, new Map(books.products.slice(0, books.lines).map((id) => [id, Math.max(1, Math.floor(orderedQuantity(id) / 2))])), null),
  },
  { key: "manualNote", save: (books) => manualNote(books) },
  {
    key: "noteEdit",
    prepare: manualNote,
    save: (books, note) => {
      const items = edited(noteLines(books.products.slice(0, books.lines)), noteLines(books.products.slice(books.lines)), (line) => ({ ...line, quantity: line.quantity + 1 }));
      return updateDeliveryNote(note, { client_id: CLIENT_ID, date: BOOKS_DAY, items });
    },
  },
  { key: "noteDeletion", prepare: manualNote, save: (_, note) => deleteDeliveryNote(note) },
  {
    key: "warehouseChange",
    prepare: async (books) => {
      await switchToTwoWarehouses(getDatabase());
      return manualNote(books, 1);
    },
    save: (_, note) => changeDeliveryNoteWarehouse(note, 2),
  },
  {
    key: "creditNote",
    prepare: async (books) => invoiceDeliveryNote(await manualNote(books)),
    save: async (_, invoice) => {
      const items = await getDatabase().select<{ id: number }>("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id", [invoice]);
      return createCreditNote({ invoiceId: invoice, date: BOOKS_DAY, lines: items.map((item) => ({ invoice_item_id: item.id, quantity: 1, return_to_stock: true })) });
    },
  },
  { key: "goodsReceipt", save: (books) => createGoodsReceipt(supplierDocument(books, "BR-BANC-1")) },
  { key: "supplierInvoice", save: (books) => createSupplierInvoice({ ...supplierDocument(books, "FF-BANC-1"), applyStockMovements: true }) },
];

const host = await startHost();
try {
  await initDatabase();
  const [db, cdb] = [getDatabase(), getConsumablesDatabase()];
  const books = await seedStockBooks(lines, db, cdb);
  await keepBooks(db);
  await keepBooks(cdb);

  let calls = 0;
  setTransport({
    ...host.transport,
    send(cmd: string, args: InvokeArgs, streamed?: boolean) {
      calls += 1;
      return host.transport.send(cmd, args, streamed);
    },
  });

  const figures: SaveFigure[] = [];
  for (const each of CASES) {
    await restoreBooks(db);
    await restoreBooks(cdb);
    const prepared = each.prepare ? await each.prepare(books) : 0;
    calls = 0;
    const started = performance.now();
    const answer = await each.save(books, prepared);
    const figure: SaveFigure = { key: each.key, ms: performance.now() - started, calls };
    if (withRows) {
      figure.rows = await stockRows(db, cdb);
      if (each.answers) figure.answer = answer;
    }
    figures.push(figure);
    console.log(`  ${each.key}, ${lines} lines: ${figure.ms.toFixed(0)} ms, ${figure.calls} bridge calls`);
  }
  writeFileSync(out, JSON.stringify(figures));
} finally {
  await host.stop();
}
