// Delivery notes (BL-NNNNN): the document that takes goods out of stock. Every creator finalizes the
// note at once (one stock exit per non-service line); a rewrite reverses and books the stock again
// and, when it changed what the note bills, rebuilds the invoice that bills it; a delete gives the
// stock back. A note's lines, its stock movements and the stock questions before a delivery are
// written and read by the set: their statements do not grow with the lines.
import { addStockMovements, productStockSql } from "../../articles/services/stockLedger";
import type { Executor } from "../../data/database";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { toLocalIsoDate } from "../../data/dates";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { billedNoteLines, priceDeliveryNoteLines, sameBilledLines, type PricedNoteLine } from "./deliveryLinePrices";
import { HEADER_CLIENT_COLUMNS, insertLineSet, positiveId } from "./documentLines";
import { rebuildInvoiceFromDeliveryNotes } from "./invoiceChanges";
import { returnsAboveStockLeft } from "./creditNotes";
import { findInvoiceBillingNote, invoiceBillsWholeOrder, stockLeftForInvoice } from "./invoicedNotes";
import { getDeliveredQuantitiesForOrder, getOrderedQuantities, refreshSalesOrderDeliveryStatus } from "./salesOrders";
import { joinIdenticalCall } from "./identicalCalls";
import { createWithNumber, type GuardedOutcome } from "./salesNumbers";
import { clampPercent, readNumber } from "./totals";
import { resolveWarehouseId } from "./warehouse";

export type DeliveryNoteStatus = "pending" | "finalized" | "cancelled";

export interface DeliveryLineInput {
  product_id: number;
  quantity: number;
  unit_price?: number | null;
  tva_rate?: number | null;
  remise?: number | null;
}

export interface DeliveryNoteOptions {
  warehouseId?: number | null;
  date?: string | null;
  notes?: string | null;
}

export interface DeliveryNoteUpdate {
  client_id: number;
  date: string;
  // Absent: the stored notes stay.
  notes?: string | null;
  items: DeliveryLineInput[];
}

// Product id → quantity, as typed in the delivery dialogs.
export type QuantityMap = Record<string | number, unknown> | Map<number | string, unknown>;

export interface StockShortfall {
  product_id: number;
  product_name: string;
  requested_quantity: number;
  current_stock: number;
  resulting_stock: number;
}

export interface DeliveryNoteForEdit {
  header: Record<string, unknown>;
  items: PricedNoteLine[];
  linesLocked: boolean;
  linkedInvoiceId: number | null;
  // The invoice bills the note's whole sales order: it keeps the order's lines when the note changes.
  invoiceBillsWholeOrder: boolean;
}

interface PricedDeliveryLine {
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
}

function entriesOf(quantities: QuantityMap): [string, unknown][] {
  const entries = quantities instanceof Map ? [...quantities.entries()] : Object.entries(quantities);
  return entries.map(([id, quantity]) => [String(id), quantity]);
}

// Entries with a numeric id, in ascending article id.
function sortedEntries(quantities: QuantityMap): [number, unknown][] {
  return entriesOf(quantities)
    .map(([id, quantity]): [number, unknown] => [Number(id), quantity])
    .filter(([id]) => id !== null && Number.isFinite(id))
    .sort((a, b) => a[0] - b[0]);
}

function wholeQuantity(value: unknown): number {
  return Math.floor(readNumber(value, NaN));
}

// Inserts the pending note under its number, unless another note already holds that number (a
// counter behind the notes): that is refused in French, and the number stays drawn.
async function insertNote(
  values: { number: string; clientId: number; orderId: number | null; date: string; notes: string; warehouseId: number | null },
  tx: Executor,
): Promise<number> {
  const inserted = await tx.execute(
    "INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date, status, notes, warehouse_id, invoice_id) " +
      "SELECT ?, ?, ?, ?, 'pending', ?, ?, NULL WHERE NOT EXISTS (SELECT 1 FROM delivery_notes WHERE document_number = ?)",
    [values.number, values.clientId, values.orderId, values.date, values.notes, values.warehouseId, values.number],
  );
  if (inserted.rowsAffected !== 1) throw new Error(`Un bon de livraison ${values.number} existe déjà pour ce numéro.`);
  return inserted.lastInsertId;
}

// Lines taken from a sales order: article and quantity only.
async function insertBareLines(noteId: number, lines: { product_id: number; quantity: number }[], tx: Executor): Promise<void> {
  const rows = lines.map((line) => [line.product_id, line.quantity]);
  await insertLineSet("delivery_note_items", noteId, ["product_id", "quantity"], rows, tx);
}

async function insertPricedLines(noteId: number, lines: PricedDeliveryLine[], tx: Executor): Promise<void> {
  const rows = lines.map((line) => [line.product_id, line.quantity, line.unit_price, line.tva_rate, line.remise]);
  await insertLineSet("delivery_note_items", noteId, ["product_id", "quantity", "unit_price", "tva_rate", "remise"], rows, tx);
}

// A price left empty counts as 0; one that is given must read as a number of 0 or more.
function priceLine(line: DeliveryLineInput, quantity: number): PricedDeliveryLine {
  const given = line.unit_price as unknown;
  const unitPrice = given === null || given === undefined || given === "" ? 0 : readNumber(given, NaN);
  if (!(unitPrice >= 0)) throw new Error("Prix unitaire invalide sur une ligne.");
  return {
    product_id: Number(line.product_id),
    quantity,
    unit_price: roundMoney(unitPrice),
    tva_rate: readNumber(line.tva_rate, 0),
    remise: clampPercent(line.remise),
  };
}

// The manual delivery note of a client; every check runs before the number is drawn. The same note
// sent twice at once (a double click) is made once.
export function createDeliveryNote(
  clientId: number,
  lines: DeliveryLineInput[],
  options: DeliveryNoteOptions = {},
  executor: Executor = getDatabase(),
): Promise<number> {
  return joinIdenticalCall(executor, "createDeliveryNote", [clientId, lines, options], () =>
    storeManualNote(clientId, lines, options, executor),
  );
}

// The ids of the lines' articles that exist, in one read.
async function existingProducts(lines: DeliveryLineInput[], executor: Executor): Promise<Set<number>> {
  const ids = lines.map((line) => positiveId(line.product_id)).filter((id) => id !== null);
  const found = await executor.select<{ id: number }>("SELECT id FROM products WHERE id IN (SELECT value FROM json_each(?))", [
    JSON.stringify(ids),
  ]);
  return new Set(found.map((row) => Number(row.id)));
}

async function storeManualNote(
  clientId: number,
  lines: DeliveryLineInput[],
  options: DeliveryNoteOptions,
  executor: Executor,
): Promise<number> {
  const client = positiveId(clientId);
  if (client === null) throw new Error("Client invalide.");
  if (!lines || lines.length === 0) throw new Error("Veuillez ajouter au moins un produit.");
  const existing = await existingProducts(lines, executor);
  const priced: PricedDeliveryLine[] = [];
  for (const line of lines) {
    if (positiveId(line.product_id) === null) throw new Error("Produit invalide dans la liste.");
    const quantity = wholeQuantity(line.quantity);
    if (!(quantity > 0)) throw new Error("Quantité invalide : utilisez un entier strictement positif.");
    if (!existing.has(Number(line.product_id))) throw new Error(`Produit introuvable (id ${line.product_id}).`);
    priced.push(priceLine(line, quantity));
  }
  return createWithNumber("BL", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    const warehouseId = await resolveWarehouseId(options.warehouseId, tx);
    const noteId = await insertNote(
      { number, clientId: client, orderId: null, date: options.date || toLocalIsoDate(), notes: options.notes || "", warehouseId },
      tx,
    );
    await insertPricedLines(noteId, priced, tx);
    await finalizeDeliveryNote(noteId, warehouseId, tx);
    return { made: noteId };
  });
}

type OrderRow = { client_id: number; notes: string | null };

const ORDER_NOT_FOUND = "Bon de commande introuvable";

function readOrder(orderId: number, executor: Executor): Promise<OrderRow[]> {
  return executor.select<OrderRow>("SELECT client_id, notes FROM sales_orders WHERE id = ?", [orderId]);
}

// Stores and finalizes a note of the order's client with bare lines, then moves the order forward.
async function storeOrderDelivery(
  orderId: number,
  order: OrderRow,
  number: string,
  lines: { product_id: number; quantity: number }[],
  warehouseId: number | null | undefined,
  tx: Executor,
): Promise<number> {
  const warehouse = await resolveWarehouseId(warehouseId, tx);
  const noteId = await insertNote(
    { number, clientId: order.client_id, orderId, date: toLocalIsoDate(), notes: order.notes || "", warehouseId: warehouse },
    tx,
  );
  await insertBareLines(noteId, lines, tx);
  await finalizeDeliveryNote(noteId, warehouse, tx);
  await refreshSalesOrderDeliveryStatus(orderId, tx);
  return noteId;
}

// Delivers every line of the order, whatever was delivered before; the same request sent twice at
// once (a double click on "Créer BL") delivers once.
export function createDeliveryNoteFromSalesOrder(
  orderId: number,
  warehouseId?: number | null,
  executor: Executor = getDatabase(),
): Promise<number> {
  return joinIdenticalCall(executor, "createDeliveryNoteFromSalesOrder", [orderId, warehouseId], async () => {
    const [order] = await readOrder(orderId, executor);
    if (!order) throw new Error(ORDER_NOT_FOUND);
    return createWithNumber("BL", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
      const [current] = await readOrder(orderId, tx);
      if (!current) return { refusal: ORDER_NOT_FOUND };
      const lines = await tx.select<{ product_id: number; quantity: number }>(
        "SELECT product_id, quantity FROM sales_order_items WHERE sales_order_id = ? ORDER BY id ASC",
        [orderId],
      );
      return { made: await storeOrderDelivery(orderId, current, number, lines, warehouseId, tx) };
    });
  });
}

// The lines of a partial delivery, or the refusal it meets against what remains to deliver now.
async function partialLines(
  orderId: number,
  quantities: QuantityMap,
  executor: Executor,
): Promise<{ refusal: string } | { lines: { product_id: number; quantity: number }[] }> {
  const ordered = await getOrderedQuantities(orderId, executor);
  const delivered = await getDeliveredQuantitiesForOrder(orderId, executor);
  const lines: { product_id: number; quantity: number }[] = [];
  for (const [productId, value] of sortedEntries(quantities)) {
    const quantity = wholeQuantity(value);
    if (Number.isNaN(quantity) || quantity < 0) return { refusal: "Quantité invalide." };
    if (quantity === 0) continue;
    if (!ordered.has(productId)) return { refusal: `Produit absent du bon de commande (id ${productId}).` };
    const remaining = (ordered.get(productId) ?? 0) - (delivered.get(productId) ?? 0);
    if (quantity > remaining) return { refusal: `Quantité trop élevée (reste à livrer : ${remaining}).` };
    lines.push({ product_id: productId, quantity });
  }
  if (lines.length === 0) return { refusal: "Indiquez au moins une quantité à livrer supérieure à 0." };
  return { lines };
}

// Delivers chosen quantities of an order, never more than what remains to deliver. What remains is
// read again inside the transaction, so two deliveries started together cannot both take the last
// units; the same request sent twice at once delivers once.
export function createPartialDeliveryNote(
  orderId: number,
  quantities: QuantityMap,
  warehouseId?: number | null,
  executor: Executor = getDatabase(),
): Promise<number> {
  return joinIdenticalCall(executor, "createPartialDeliveryNote", [orderId, quantities, warehouseId], async () => {
    const checked = await partialLines(orderId, quantities, executor);
    if ("refusal" in checked) throw new Error(checked.refusal);
    const [order] = await readOrder(orderId, executor);
    if (!order) throw new Error(ORDER_NOT_FOUND);
    return createWithNumber("BL", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
      const current = await partialLines(orderId, quantities, tx);
      if ("refusal" in current) return current;
      const [currentOrder] = await readOrder(orderId, tx);
      if (!currentOrder) return { refusal: ORDER_NOT_FOUND };
      return { made: await storeOrderDelivery(orderId, currentOrder, number, current.lines, warehouseId, tx) };
    });
  });
}

interface StockLine {
  product_id: number;
  quantity: number;
  is_service: number | null;
}

// Lines of the note with their article's service flag; an article that cannot be found counts as
// a non-service article.
function noteStockLines(noteId: number, executor: Executor): Promise<StockLine[]> {
  return executor.select<StockLine>(
    "SELECT dni.product_id, dni.quantity, p.is_service FROM delivery_note_items dni " +
      "LEFT JOIN products p ON p.id = dni.product_id WHERE dni.delivery_note_id = ? ORDER BY dni.id ASC",
    [noteId],
  );
}

// One movement per non-service line of the note as stored, in line order, all in one set.
async function bookNoteStock(
  noteId: number,
  type: "IN" | "OUT",
  warehouseId: number | null,
  notes: string | null,
  executor: Executor,
): Promise<void> {
  const lines = (await noteStockLines(noteId, executor)).filter((line) => Number(line.is_service) !== 1);
  await addStockMovements(
    lines.map((line) => ({ product_id: line.product_id, type, quantity: line.quantity, source: "bl", reference_id: noteId, warehouse_id: warehouseId, notes })),
    executor,
  );
}

// Books one exit per non-service line, then marks the note finalized; stock may go below 0. A note
// that is not pending any more (already finalized) is left as it is, so its stock leaves once.
export async function finalizeDeliveryNote(
  noteId: number,
  warehouseId?: number | null,
  executor: Executor = getDatabase(),
): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<{ status: string | null }>("SELECT status FROM delivery_notes WHERE id = ?", [noteId]);
    if (!note || note.status !== "pending") return;
    const warehouse = await resolveWarehouseId(warehouseId, tx);
    await bookNoteStock(noteId, "OUT", warehouse, null, tx);
    const marked = await tx.execute(
      "UPDATE delivery_notes SET status = 'finalized', finalized_at = ? WHERE id = ? AND status = 'pending'",
      [new Date().toISOString(), noteId],
    );
    if (marked.rowsAffected !== 1) throw new Error("Le bon de livraison a été finalisé par une autre opération.");
  });
}

// One "IN" per non-service line of the note as stored.
export async function reverseDeliveryNoteStock(
  noteId: number,
  warehouseId: number | null | undefined,
  noteText: string,
  executor: Executor = getDatabase(),
): Promise<void> {
  await executor.transaction(async (tx) => {
    await bookNoteStock(noteId, "IN", await resolveWarehouseId(warehouseId, tx), noteText, tx);
  });
}

function shortfallOf(productId: number, name: string, requested: number, stock: number): StockShortfall | null {
  const resulting = stock - requested;
  if (resulting >= 0) return null;
  return { product_id: productId, product_name: name, requested_quantity: requested, current_stock: stock, resulting_stock: resulting };
}

// One record per order line whose delivery alone would leave the stock below 0: each line against
// its article's whole stock (of the warehouse, in the advanced mode), two lines of one article
// not added together. Lines of articles gone are left out. One read of the lines with their stocks.
export async function checkOrderStockShortfall(
  orderId: number,
  warehouseId?: number | null,
  executor: Executor = getDatabase(),
): Promise<StockShortfall[]> {
  const warehouse = await resolveWarehouseId(warehouseId, executor);
  const lines = await executor.select<{ product_id: number; quantity: number; name: string; is_service: number; stock: number }>(
    `SELECT soi.product_id, soi.quantity, p.name, p.is_service, ${productStockSql("soi.product_id", warehouse !== null)} AS stock ` +
      "FROM sales_order_items soi JOIN products p ON p.id = soi.product_id WHERE soi.sales_order_id = ? ORDER BY soi.id ASC",
    warehouse !== null ? [warehouse, orderId] : [orderId],
  );
  return lines
    .filter((line) => Number(line.is_service) !== 1)
    .map((line) => shortfallOf(line.product_id, line.name, Number(line.quantity), Number(line.stock ?? 0)))
    .filter((shortfall) => shortfall !== null);
}

// One record per article whose requested quantity would leave the stock below 0, in ascending
// article id; an article that cannot be found is named by its id. One read of the articles with
// their stocks.
export async function checkStockShortfall(
  quantities: QuantityMap,
  warehouseId?: number | null,
  executor: Executor = getDatabase(),
): Promise<StockShortfall[]> {
  const warehouse = await resolveWarehouseId(warehouseId, executor);
  const asked = sortedEntries(quantities)
    .map(([id, value]) => ({ id, quantity: wholeQuantity(value) }))
    .filter(({ id, quantity }) => quantity > 0 && Number.isInteger(id));
  if (asked.length === 0) return [];
  // One row per asked entry, in the entries' order (an id asked twice is read twice).
  const articles = await executor.select<{ name: string | null; is_service: number | null; stock: number }>(
    `SELECT p.name, p.is_service, ${productStockSql("a.value", warehouse !== null)} AS stock ` +
      "FROM json_each(?) a LEFT JOIN products p ON p.id = a.value ORDER BY a.key",
    warehouse !== null ? [warehouse, JSON.stringify(asked.map(({ id }) => id))] : [JSON.stringify(asked.map(({ id }) => id))],
  );
  return asked
    .map(({ id, quantity }, at) => ({ id, quantity, article: articles[at] }))
    .filter(({ article }) => Number(article.is_service) !== 1)
    .map(({ id, quantity, article }) => shortfallOf(id, article.name ?? `Produit ${id}`, quantity, Number(article.stock ?? 0)))
    .filter((shortfall) => shortfall !== null);
}

// Rewrites the note's header and lines; a finalized note gets its stock reversed from the stored
// lines and booked again from the new ones. The invoice that bills the note changes only by what the
// note changed: when its lines bill what they billed before (the note saved unchanged, or with a new
// date or client), the invoice is not touched; otherwise it is rebuilt (rebuildInvoiceFromDeliveryNotes),
// which refuses to bill less than what is paid or credited on it, and the whole rewrite with it.
// Nor may the rewrite leave less of an article out of stock for that invoice than its credit notes
// took back: the refusal comes after the writes, inside the transaction, so nothing stays. The
// same rewrite sent twice at once books its corrections once.
export function updateDeliveryNote(noteId: number, update: DeliveryNoteUpdate, executor: Executor = getDatabase()): Promise<void> {
  return joinIdenticalCall(executor, "updateDeliveryNote", [noteId, update], () => rewriteNote(noteId, update, executor));
}

async function rewriteNote(noteId: number, update: DeliveryNoteUpdate, executor: Executor): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<{ status: string; warehouse_id: number | null; notes: string | null }>(
      "SELECT status, warehouse_id, notes FROM delivery_notes WHERE id = ?",
      [noteId],
    );
    if (!note) throw new Error("Bon de livraison introuvable.");
    if (!update.items || update.items.length === 0) throw new Error("Ajoutez au moins un article.");
    const lines = update.items.map((item) => {
      const quantity = wholeQuantity(item.quantity);
      if (!(quantity > 0)) throw new Error("Quantité invalide sur une ligne.");
      return priceLine(item, quantity);
    });
    const finalized = note.status === "finalized";
    const correction = `Correction modification BL #${noteId}`;
    const invoiceId = await findInvoiceBillingNote(noteId, tx);
    const billedBefore = invoiceId === null ? [] : await billedNoteLines([noteId], tx);
    const leftBefore = invoiceId === null ? null : await stockLeftForInvoice(invoiceId, tx);
    // The reversal reads the stored lines, so it runs before they are replaced.
    if (finalized) await reverseDeliveryNoteStock(noteId, note.warehouse_id, correction, tx);
    const notes = update.notes === undefined ? note.notes : update.notes || "";
    await tx.execute("UPDATE delivery_notes SET client_id = ?, date = ?, notes = ? WHERE id = ?", [
      update.client_id,
      update.date,
      notes,
      noteId,
    ]);
    await tx.execute("DELETE FROM delivery_note_items WHERE delivery_note_id = ?", [noteId]);
    await insertPricedLines(noteId, lines, tx);
    if (finalized) await bookNoteStock(noteId, "OUT", await resolveWarehouseId(note.warehouse_id, tx), correction, tx);
    if (invoiceId !== null && !sameBilledLines(billedBefore, await billedNoteLines([noteId], tx))) {
      await rebuildInvoiceFromDeliveryNotes(invoiceId, tx);
    }
    if (invoiceId !== null && leftBefore !== null) {
      const refusal = await returnsAboveStockLeft(invoiceId, leftBefore, tx);
      if (refusal !== null) throw new Error(refusal);
    }
  });
}

// Deletes a note that no invoice took, giving its stock and its number back. In one transaction,
// so a failure leaves the stock as it was and a retry returns it exactly once.
export async function deleteDeliveryNote(noteId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<{ status: string; warehouse_id: number | null; document_number: string }>(
      "SELECT status, warehouse_id, document_number FROM delivery_notes WHERE id = ?",
      [noteId],
    );
    if (!note) throw new Error("Bon de livraison introuvable.");
    if ((await findInvoiceBillingNote(noteId, tx)) !== null) {
      throw new Error("Suppression interdite : ce bon de livraison est rattaché à une facture client.");
    }
    if (note.status === "finalized") {
      await reverseDeliveryNoteStock(noteId, note.warehouse_id, `Annulation suppression BL ${note.document_number}`, tx);
    }
    await tx.execute("DELETE FROM delivery_note_items WHERE delivery_note_id = ?", [noteId]);
    await tx.execute("DELETE FROM delivery_notes WHERE id = ?", [noteId]);
    await releaseSalesDocumentNumber("BL", note.document_number, tx);
  });
}

// The note with its client and its lines, each priced as the invoice rebuild and the printed note
// price it, so the editor shows and sends back what the note counts at.
export async function loadDeliveryNoteForEdit(noteId: number, executor: Executor = getDatabase()): Promise<DeliveryNoteForEdit | null> {
  const [header] = await executor.select<Record<string, unknown>>(
    `SELECT dn.*, ${HEADER_CLIENT_COLUMNS} FROM delivery_notes dn LEFT JOIN clients c ON c.id = dn.client_id WHERE dn.id = ?`,
    [noteId],
  );
  if (!header) return null;
  const linkedInvoiceId = await findInvoiceBillingNote(noteId, executor);
  const items = await priceDeliveryNoteLines([noteId], executor);
  const wholeOrder = linkedInvoiceId !== null && (await invoiceBillsWholeOrder(linkedInvoiceId, executor));
  return { header, items, linesLocked: false, linkedInvoiceId, invoiceBillsWholeOrder: wholeOrder };
}

// A row of the delivery notes page: the note, its client's and its warehouse's names, and whether
// it counts as invoiced (its own link, an invoice naming it, or an invoice of its whole sales order).
export interface DeliveryNoteListRow extends Record<string, unknown> {
  id: number;
  document_number: string;
  client_id: number;
  sales_order_id: number | null;
  date: string;
  status: string;
  warehouse_id: number | null;
  invoice_id: number | null;
  client_name: string | null;
  warehouse_name: string | null;
  facture_exists: boolean;
}

