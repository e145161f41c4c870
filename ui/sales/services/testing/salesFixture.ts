// A real host with a fully initialised data layer for the sales tests, the sales chain emptied
// before each test, small builders of clients and articles, and the checks every scenario ends with.
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { assertStockInvariants } from "../../../articles/services/testing/stockInvariants";
import type { Executor } from "../../../data/database";
import { getDatabase } from "../../../data/handles";
import { setTransport } from "../../../host/invoke";
import { initDatabase } from "../../../data/init";
import { countStatements } from "../../../data/testing/killedSave";
import { dumpDatabase } from "../../../data/testing/snapshot";
import { loadDeliveryNoteForEdit, updateDeliveryNote } from "../deliveryNotes";
import { convertQuotationToSalesOrder, createQuotation } from "../quotations";
import { generateDocumentNumber } from "../salesNumbers";

// The main handle of the test's data layer, usable once the host of `withSalesHost` runs.
export const db: Executor = {
  execute: (sql, params) => getDatabase().execute(sql, params),
  select: <T>(sql: string, params?: unknown[]) => getDatabase().select<T>(sql, params),
  transaction: (fn) => getDatabase().transaction(fn),
};

let host: TestHost | undefined;

export function withSalesHost(): void {
  beforeAll(async () => {
    host = await startHost();
    await initDatabase();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => resetSales(db));
  afterEach(async () => assertStockInvariants());
}

// Runs `work` on the host of `withSalesHost` and answers how many statements it sent.
export async function statementsOf(work: () => Promise<unknown>): Promise<number> {
  if (!host) throw new Error("No host is running.");
  return (await countStatements({ host, setTransport }, work)).total;
}

const RESET_TABLES = [
  "avance_allocations",
  "caisse_movements",
  "bank_account_movements",
  "portefeuille_items",
  "reglements",
  "credit_note_items",
  "credit_notes",
  "stock_movements",
  "delivery_note_items",
  "invoice_items",
  "delivery_notes",
  "invoices",
  "sales_order_items",
  "sales_orders",
  "quotation_items",
  "quotations",
  "products",
  "clients",
  "warehouses",
  "bank_accounts",
];

const COUNTERS = ["devis_document_counter", "bc_document_counter", "bl_document_counter", "fc_document_counter"];

export async function resetSales(executor: Executor): Promise<void> {
  for (const { name } of await executor.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'injected_failure%'",
  )) {
    await executor.execute(`DROP TRIGGER ${name}`);
  }
  await executor.transaction(async (tx) => {
    // Invoices and delivery notes point at each other: cut the links first.
    await tx.execute("UPDATE delivery_notes SET invoice_id = NULL");
    await tx.execute("UPDATE invoices SET delivery_note_id = NULL");
    for (const table of RESET_TABLES) await tx.execute(`DELETE FROM ${table}`);
    for (const counter of COUNTERS) await tx.execute(`UPDATE ${counter} SET last_number = 0 WHERE id = 1`);
    await tx.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'");
  });
}

export async function addClient(societe = "Société Alpha", nom = "Ali"): Promise<number> {
  return (await db.execute("INSERT INTO clients (societe, nom) VALUES (?, ?)", [societe, nom])).lastInsertId;
}

export async function addProduct(
  name: string,
  options: { sellPrice?: number | null; isService?: boolean; stock?: number } = {},
): Promise<number> {
  const id = (
    await db.execute("INSERT INTO products (name, buy_price, sell_price, is_service) VALUES (?, 1, ?, ?)", [
      name,
      options.sellPrice === undefined ? 10 : options.sellPrice,
      options.isService ? 1 : 0,
    ])
  ).lastInsertId;
  if (options.stock) {
    // Opening stock through the ledger, so the cached stock and the movements agree.
    await db.execute("INSERT INTO stock_movements (product_id, type, quantity, source) VALUES (?, 'IN', ?, 'manual')", [
      id,
      options.stock,
    ]);
    await db.execute("UPDATE products SET stock = ? WHERE id = ?", [options.stock, id]);
  }
  return id;
}

export async function stockOf(productId: number): Promise<number> {
  const [row] = await db.select<{ stock: number }>("SELECT stock FROM products WHERE id = ?", [productId]);
  return Number(row?.stock);
}

export async function rows<T = Record<string, unknown>>(sql: string, params: unknown[] = []): Promise<T[]> {
  return db.select<T>(sql, params);
}

export async function one<T = Record<string, unknown>>(sql: string, params: unknown[] = []): Promise<T> {
  const [row] = await db.select<T>(sql, params);
  return row;
}

export async function counterOf(table: string): Promise<number> {
  return Number((await one<{ last_number: number }>(`SELECT last_number FROM ${table} WHERE id = 1`)).last_number);
}

// A trigger that aborts the given write; `when` is a condition on NEW (OLD for deletes).
export async function injectFailure(table: string, event: "INSERT" | "UPDATE" | "DELETE", when = "1", name = "1"): Promise<void> {
  await db.execute(
    `CREATE TRIGGER injected_failure_${name} BEFORE ${event} ON ${table} WHEN ${when} BEGIN SELECT RAISE(ABORT, 'injected failure'); END`,
  );
}

export async function dropFailure(name = "1"): Promise<void> {
  await db.execute(`DROP TRIGGER IF EXISTS injected_failure_${name}`);
}

// Every row of every table (the schema left out, so an injected trigger does not count).
export async function dumpRows(): Promise<Record<string, unknown>> {
  const { schema: _schema, ...data } = await dumpDatabase(db);
  return data;
}

// Expects `operation` to be refused with `message` and the database to hold what it held before,
// apart from the tables named in `consumed` (the counter of a number drawn before the refusal).
export async function expectRefusedUnchanged(
  operation: () => Promise<unknown>,
  message: string | RegExp,
  consumed: string[] = [],
): Promise<void> {
  const without = (dump: Record<string, unknown>) => {
    for (const table of consumed) delete dump[table];
    return dump;
  };
  const before = without(await dumpRows());
  await expect(operation()).rejects.toThrow(message);
  expect(without(await dumpRows())).toEqual(before);
}

// An order of `lines` (article, quantity) at `price` HT a unit and 19 %, through a quotation.
export async function orderOf(clientId: number, lines: [number, number][], price = 10): Promise<number> {
  const quotation = await createQuotation({
    document_number: await generateDocumentNumber("DEV"),
    client_id: clientId,
    date: "2024-01-10",
    status: "draft",
    total_amount: 0,
    items: lines.map(([product_id, quantity]) => ({ product_id, quantity, unit_price: price, tva_rate: 19, total: quantity * price })),
  });
  return convertQuotationToSalesOrder(quotation);
}

// An invoice under correction: its client, its article and the delivery notes it bills.
export interface InvoiceScene {
  client: number;
  article: number;
  invoice: number;
  notes: number[];
}

// Saves the note as its editor sends it back: the lines it loaded, with the quantity of the first
// line changed when `quantity` is given.
export async function saveNoteAsEdited(noteId: number, client: number, quantity?: number): Promise<void> {
  const loaded = await loadDeliveryNoteForEdit(noteId);
  const items = (loaded?.items ?? []).map(({ product_id, quantity: stored, unit_price, tva_rate, remise }, index) => ({
    product_id,
    quantity: index === 0 && quantity !== undefined ? quantity : stored,
    unit_price,
    tva_rate: tva_rate ?? 19,
    remise,
  }));
  await updateDeliveryNote(noteId, { client_id: client, date: String(loaded?.header.date), items });
}
