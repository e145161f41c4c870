// Credit notes ("factures d'avoir"): documents made from lines of one customer invoice, limited to
// what remains to credit on each line, optionally taking goods back into stock, never more than
// left the stock for the invoice. Every write runs in one transaction, so the credit note, its
// lines and its stock returns go in or out together.
import { addStockMovements } from "../../articles/services/stockLedger";
import { getDefaultWarehouseId } from "../../articles/services/stockMode";
import type { Executor } from "../../data/database";
import { clientDisplayNameSql } from "../../data/clientName";
import { toLocalIsoDate } from "../../data/dates";
import { getDatabase } from "../../data/handles";
import { returnsAboveStockLeftRefusal, type InvoiceCredit, type StockReturn } from "../../data/invoiceStatus";
import { likePattern, likePatternSql } from "../../data/likePattern";
import { exceeds, roundMoney } from "../../data/money";
import { countsForInvoiceSql } from "../../treasury/payments/conditions";
import {
  allocateCreditNoteNumber,
  computeCreditNoteStatus,
  creditNoteAvailable,
  creditNoteTotal,
  type CreditNoteStatus,
} from "./creditNoteStatus";
import { returnsWithinRoom, roomToReturn, spreadOverLines, type CreditedQuantity } from "./creditedLines";
import { insertLineSet } from "./documentLines";
import { stockLeftForInvoice } from "./invoicedNotes";
import { clampPercent, computeDocumentTotals } from "./totals";
import { joinIdenticalCall } from "./identicalCalls";
import { resolveWarehouseId } from "./warehouse";

export interface CreditNoteLineInput {
  invoice_item_id: number;
  quantity: number;
  return_to_stock: boolean | number;
}

export interface CreateCreditNoteInput {
  invoiceId: number;
  date?: string | null;
  lines: CreditNoteLineInput[];
}

export interface UpdateCreditNoteInput {
  date?: string | null;
  notes?: string | null;
  lines: CreditNoteLineInput[];
}

export interface CreditNoteRecord {
  id: number;
  document_number: string;
  client_id: number;
  client_name: string;
  invoice_id: number;
  invoice_document_number: string;
  date: string;
  status: CreditNoteStatus | string;
  subtotal: number;
  tva_amount: number;
  total_amount: number;
  used_amount: number;
  refunded_amount: number;
  available_amount: number;
  notes: string | null;
}

export interface CreditNoteItemRecord {
  id: number;
  credit_note_id: number;
  product_id: number;
  product_name: string | null;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  return_to_stock: number;
  total: number;
  is_service: number;
}

interface StoredCreditNote {
  id: number;
  document_number: string;
  invoice_id: number | null;
  status: string | null;
  amount: number | null;
  total_amount: number | null;
  used_amount: number | null;
  refunded_amount: number | null;
}

interface InvoiceLine {
  id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number | null;
  remise: number | null;
  product_name: string | null;
  is_service: number | null;
}

interface NewLine {
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  return_to_stock: 0 | 1;
  total: number;
  // Units the line takes back into stock: its quantity, or less where less left the stock.
  returned: number;
}

// ---- Reads -------------------------------------------------------------------------------------

// Only the columns a record is made of, and `extra` ones over the same aliases.
export function creditNoteRecordSelect(extra = ""): string {
  return `SELECT cn.id, cn.document_number, cn.client_id, cn.invoice_id, cn.date, cn.status, cn.amount, cn.subtotal,
    cn.tva_amount, cn.total_amount, cn.used_amount, cn.refunded_amount, cn.notes, ${clientDisplayNameSql} AS client_name, i.document_number AS invoice_document_number${extra ? `,
    ${extra}` : ""}
  FROM credit_notes cn
  LEFT JOIN clients c ON c.id = cn.client_id
  LEFT JOIN invoices i ON i.id = cn.invoice_id`;
}

const RECORD_SELECT = creditNoteRecordSelect();

export type CreditNoteRecordRow = StoredCreditNote & {
  client_id: number;
  client_name: string | null;
  invoice_document_number: string | null;
  date: string;
  subtotal: number | null;
  tva_amount: number | null;
  notes: string | null;
};

// A record from its stored row: the total (total_amount, else amount), the amounts rounded, the
// stored status or else the one worked out from them, and what is still available.
export function creditNoteRecordOf(row: CreditNoteRecordRow): CreditNoteRecord {
  const total = creditNoteTotal(row);
  const used = roundMoney(row.used_amount);
  const refunded = roundMoney(row.refunded_amount);
  return {
    id: row.id,
    document_number: row.document_number,
    client_id: row.client_id,
    client_name: row.client_name ?? "",
    invoice_id: row.invoice_id ?? 0,
    invoice_document_number: row.invoice_document_number ?? "",
    date: row.date,
    status: row.status || computeCreditNoteStatus(total, used, refunded),
    subtotal: roundMoney(row.subtotal),
    tva_amount: roundMoney(row.tva_amount),
    total_amount: total,
    used_amount: used,
    refunded_amount: refunded,
    available_amount: creditNoteAvailable(total, used, refunded),
    notes: row.notes ?? null,
  };
}

export async function getCreditNote(id: number, executor: Executor = getDatabase()): Promise<CreditNoteRecord | null> {
  const [row] = await executor.select<CreditNoteRecordRow>(`${RECORD_SELECT} WHERE cn.id = ?`, [id]);
  return row ? creditNoteRecordOf(row) : null;
}

export async function getCreditNoteItems(
  creditNoteId: number,
  executor: Executor = getDatabase(),
): Promise<CreditNoteItemRecord[]> {
  return executor.select<CreditNoteItemRecord>(
    `SELECT cni.id, cni.credit_note_id, cni.product_id, p.name AS product_name, cni.quantity, cni.unit_price,
            cni.tva_rate, cni.remise, cni.return_to_stock, cni.total, COALESCE(p.is_service, 0) AS is_service
     FROM credit_note_items cni LEFT JOIN products p ON p.id = cni.product_id
     WHERE cni.credit_note_id = ? ORDER BY cni.id`,
    [creditNoteId],
  );
}

// Invoice line id → whole units already credited on it by the invoice's credit notes (but
// `excludeCreditNoteId`), each credited quantity counted once over the lines of its article
// (creditedLines.ts).
export async function getCreditedQuantities(
  invoiceId: number,
  excludeCreditNoteId?: number | null,
  executor: Executor = getDatabase(),
): Promise<Map<number, number>> {
  const lines = await executor.select<CreditedQuantity & { id: number }>(
    "SELECT id, product_id, quantity, unit_price, tva_rate, remise FROM invoice_items WHERE invoice_id = ? ORDER BY id",
    [invoiceId],
  );
  const credited = await executor.select<CreditedQuantity>(
    `SELECT cni.product_id, cni.quantity, cni.unit_price, cni.tva_rate, cni.remise
     FROM credit_note_items cni JOIN credit_notes cn ON cn.id = cni.credit_note_id
     WHERE cn.invoice_id = ? AND cn.id != ? ORDER BY cn.id, cni.id`,
    [invoiceId, excludeCreditNoteId ?? 0],
  );
  return spreadOverLines(lines.map((line) => ({ ...line, room: Number(line.quantity) || 0 })), credited);
}

// Every credit note made from the invoice, whatever became of its value, with its total and what it
// credits of each article at each price, rate and discount (by credit note, then first line): what
// bounds a correction of the invoice.
export async function readInvoiceCredits(invoiceId: number, executor: Executor = getDatabase()): Promise<InvoiceCredit[]> {
  const rows = await executor.select<{
    id: number;
    document_number: string;
    total_amount: number | null;
    amount: number | null;
    product_id: number | null;
    name: string | null;
    quantity: number | null;
    unit_price: number | null;
    tva_rate: number | null;
    remise: number | null;
  }>(
    `SELECT cn.id, cn.document_number, cn.total_amount, cn.amount, cni.product_id, COALESCE(p.name, '') AS name, SUM(cni.quantity) AS quantity,
       cni.unit_price, cni.tva_rate, cni.remise
     FROM credit_notes cn LEFT JOIN credit_note_items cni ON cni.credit_note_id = cn.id LEFT JOIN products p ON p.id = cni.product_id
     WHERE cn.invoice_id = ? GROUP BY cn.id, cni.product_id, cni.unit_price, cni.tva_rate, cni.remise ORDER BY cn.id, MIN(cni.id)`,
    [invoiceId],
  );
  const credits = new Map<number, InvoiceCredit>();
  for (const row of rows) {
    const credit = credits.get(row.id) ?? { number: row.document_number, total: creditNoteTotal(row), lines: [] };
    if (row.product_id !== null) {
      credit.lines.push({
        productId: Number(row.product_id),
        name: row.name ?? "",
        quantity: Number(row.quantity) || 0,
        unitPrice: Number(row.unit_price) || 0,
        tvaRate: Number(row.tva_rate) || 0,
        remise: Number(row.remise) || 0,
      });
    }
    credits.set(row.id, credit);
  }
  return [...credits.values()];
}

// What credit notes took back into stock, one entry per credit note and article with a positive
// net return (its returns less their reversals, from the stock ledger), by credit note then first
// movement. `condition` is fixed text of the callers on the credit note (alias cn).
async function netReturns(condition: string, params: unknown[], executor: Executor): Promise<(StockReturn & { creditNoteId: number })[]> {
  const rows = await executor.select<{ credit_note_id: number; document_number: string; product_id: number; name: string; quantity: number }>(
    `SELECT cn.id AS credit_note_id, cn.document_number, sm.product_id, COALESCE(p.name, '') AS name,
       SUM(CASE WHEN sm.type = 'IN' THEN sm.quantity ELSE -sm.quantity END) AS quantity
     FROM credit_notes cn JOIN stock_movements sm ON sm.source = 'avoir' AND sm.reference_id = cn.id
     LEFT JOIN products p ON p.id = sm.product_id
     WHERE ${condition}
     GROUP BY cn.id, sm.product_id HAVING SUM(CASE WHEN sm.type = 'IN' THEN sm.quantity ELSE -sm.quantity END) > 0
     ORDER BY cn.id, MIN(sm.id)`,
    params,
  );
  return rows.map((row) => ({
    creditNoteId: Number(row.credit_note_id),
    number: row.document_number,
    productId: Number(row.product_id),
    name: row.name,
    quantity: Number(row.quantity) || 0,
  }));
}

// What the invoice's credit notes (but `excludeCreditNoteId`) took back into stock.
function readInvoiceStockReturns(
  invoiceId: number,
  excludeCreditNoteId?: number | null,
  executor: Executor = getDatabase(),
): Promise<(StockReturn & { creditNoteId: number })[]> {
  return netReturns("cn.invoice_id = ? AND cn.id != ?", [invoiceId, excludeCreditNoteId ?? 0], executor);
}

// Product id → units the invoice's credit notes (but `excludeCreditNoteId`) took back into stock.
async function returnedByArticle(invoiceId: number, excludeCreditNoteId: number | null, executor: Executor): Promise<Map<number, number>> {
  const returned = new Map<number, number>();
  for (const line of await readInvoiceStockReturns(invoiceId, excludeCreditNoteId, executor)) {
    returned.set(line.productId, (returned.get(line.productId) ?? 0) + line.quantity);
  }
  return returned;
}

// Product id → whole units a credit note of the invoice (other than `excludeCreditNoteId`) can
// still take back into stock: what left the stock for the invoice less what its other credit notes
// took back.
async function returnRoom(invoiceId: number, excludeCreditNoteId: number | null, executor: Executor): Promise<Map<number, number>> {
  const returned = await returnedByArticle(invoiceId, excludeCreditNoteId, executor);
  const room = new Map<number, number>();
  for (const [productId, left] of await stockLeftForInvoice(invoiceId, executor)) {
    room.set(productId, roomToReturn(left, returned.get(productId) ?? 0));
  }
  return room;
}

// The refusal of a delivery-note correction already written inside `executor`'s transaction that
// left less of an article out of stock for the invoice than its credit notes took back, given what
// left before it (invoiceStatus.ts); null when none.
export async function returnsAboveStockLeft(invoiceId: number, leftBefore: Map<number, number>, executor: Executor): Promise<string | null> {
  const returns = await readInvoiceStockReturns(invoiceId, null, executor);
  if (returns.length === 0) return null;
  const [invoice] = await executor.select<{ document_number: string }>("SELECT document_number FROM invoices WHERE id = ?", [invoiceId]);
  return returnsAboveStockLeftRefusal(invoice?.document_number ?? "", leftBefore, await stockLeftForInvoice(invoiceId, executor), returns);
}

// ---- The invoice a credit note is made from ----------------------------------------------------

export interface CreditNoteInvoice {
  invoiceId: number;
  document_number: string;
  client_id: number;
  client_name: string;
  client_societe: string | null;
  date: string;
  total_amount: number;
}

// One invoice line as the credit-note editor shows it, in whole units.
export interface CreditNoteInvoiceLine {
  invoice_item_id: number;
  product_id: number;
  product_name: string;
  is_service: 0 | 1;
  quantity_original: number;
  quantity_already_avoir: number;
  quantity_remaining: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  // Of the line's article, in whole units: what left the stock for the invoice, and what its other
  // credit notes took back of it. A credit note takes back at most the difference.
  stock_left: number;
  stock_returned: number;
}

// The newest invoice (by creation, then id) whose number contains the typed text, whatever its
// status; the text is matched literally, so "%" or "_" are no wildcards. Null when none.
export async function findInvoiceForCreditNote(text: string, executor: Executor = getDatabase()): Promise<number | null> {
  const [row] = await executor.select<{ id: number }>(
    `SELECT id FROM invoices WHERE document_number ${likePatternSql} ORDER BY created_at DESC, id DESC LIMIT 1`,
    [likePattern(text)],
  );
  return row ? row.id : null;
}

// The invoice with its client and its lines (by line id), what remains to credit on each and what
// can still come back into stock of its article, leaving out the quantities and returns of
// `excludeCreditNoteId` (the credit note being edited). Null when the invoice does not exist.
export async function loadInvoiceForCreditNote(
  invoiceId: number,
  excludeCreditNoteId?: number | null,
  executor: Executor = getDatabase(),
): Promise<{ invoice: CreditNoteInvoice; lines: CreditNoteInvoiceLine[] } | null> {
  const [row] = await executor.select<{
    id: number;
    document_number: string;
    client_id: number;
    client_name: string | null;
    societe: string | null;
    date: string;
    total_amount: number | null;
  }>(
    `SELECT i.id, i.document_number, i.client_id, ${clientDisplayNameSql} AS client_name, c.societe, i.date, i.total_amount
     FROM invoices i LEFT JOIN clients c ON c.id = i.client_id WHERE i.id = ?`,
    [invoiceId],
  );
  if (!row) return null;
  const stored = await readInvoiceLines(invoiceId, executor);
  const credited = await getCreditedQuantities(invoiceId, excludeCreditNoteId ?? null, executor);
  const left = await stockLeftForInvoice(invoiceId, executor);
  const returned = await returnedByArticle(invoiceId, excludeCreditNoteId ?? null, executor);
  const lines = stored.map((line): CreditNoteInvoiceLine => {
    const original = Math.trunc(Number(line.quantity) || 0);
    const already = Math.trunc(credited.get(line.id) ?? 0);
    return {
      invoice_item_id: line.id,
      product_id: line.product_id,
      product_name: line.product_name ?? "",
      is_service: line.is_service ? 1 : 0,
      quantity_original: original,
      quantity_already_avoir: already,
      quantity_remaining: Math.max(0, original - already),
      unit_price: Number(line.unit_price) || 0,
      tva_rate: Number(line.tva_rate) || 0,
      remise: clampPercent(line.remise),
      stock_left: Math.max(0, Math.trunc(left.get(line.product_id) ?? 0)),
      stock_returned: Math.max(0, Math.trunc(returned.get(line.product_id) ?? 0)),
    };
  });
  const societe = (row.societe ?? "").trim();
  return {
    invoice: {
      invoiceId: row.id,
      document_number: row.document_number,
      client_id: row.client_id,
      client_name: row.client_name ?? "",
      client_societe: societe === "" ? null : societe,
      date: row.date,
      total_amount: roundMoney(row.total_amount),
    },
    lines,
  };
}

// ---- Status ------------------------------------------------------------------------------------

// Recomputes the used amount from the counting applications of the credit note, and the status.
export async function refreshCreditNoteStatus(creditNoteId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<StoredCreditNote>("SELECT * FROM credit_notes WHERE id = ?", [creditNoteId]);
    if (!note) return;
    const [row] = await tx.select<{ used: number | null }>(
      `SELECT COALESCE(SUM(amount), 0) AS used FROM reglements WHERE credit_note_id = ? AND ${countsForInvoiceSql}`,
      [creditNoteId],
    );
    const used = roundMoney(row?.used ?? 0);
    await tx.execute("UPDATE credit_notes SET used_amount = ?, status = ? WHERE id = ?", [
      used,
      computeCreditNoteStatus(creditNoteTotal(note), used, note.refunded_amount),
      creditNoteId,
    ]);
  });
}

// ---- Lines and totals --------------------------------------------------------------------------

// Checks the asked lines against the invoice and builds them. The quantities asked for one invoice
// line are added together before they are compared with what remains, so that splitting a
// quantity over several lines cannot credit more than was invoiced. A line asked back into stock
// takes back what `room` (product id → units that can still come back) leaves, in line order, so
// no return exceeds what left the stock for the invoice; a line that takes nothing back is stored
// without the return flag.
function buildLines(invoiceLines: InvoiceLine[], credited: Map<number, number>, asked: CreditNoteLineInput[], room: Map<number, number>): NewLine[] {
  const byId = new Map(invoiceLines.map((line) => [line.id, line]));
  const askedSoFar = new Map<number, number>();
  const built = asked.map((input) => {
    const line = byId.get(Number(input.invoice_item_id));
    if (!line) throw new Error("Ligne invalide : produit absent de la facture d'origine.");
    const name = line.product_name ?? "";
    const quantity = Math.floor(Number(input.quantity));
    if (!Number.isFinite(quantity) || quantity <= 0) {
      throw new Error(`Quantité invalide pour « ${name} » : utilisez un entier strictement positif.`);
    }
    const creditable = Math.max(
      0,
      Math.floor(Number(line.quantity) || 0) - Math.floor(credited.get(line.id) ?? 0),
    );
    const total = (askedSoFar.get(line.id) ?? 0) + quantity;
    if (total > creditable) {
      throw new Error(`Quantité avoir trop élevée pour « ${name} ». Maximum disponible : ${creditable}.`);
    }
    askedSoFar.set(line.id, total);
    const remise = clampPercent(line.remise);
    const unitPrice = roundMoney(line.unit_price);
    return {
      product_id: line.product_id,
      quantity,
      unit_price: unitPrice,
      tva_rate: Number(line.tva_rate) || 0,
      remise,
      total: roundMoney(quantity * unitPrice * (1 - remise / 100)),
      wanted: Boolean(input.return_to_stock) && !line.is_service,
    };
  });
  const returns = returnsWithinRoom(built, room);
  return built.map(({ wanted: _wanted, ...line }, at) => ({ ...line, return_to_stock: returns[at] > 0 ? 1 : 0, returned: returns[at] }));
}

// Document-mode totals without stamp duty, from the line totals built above.
export function creditNoteTotals(lines: NewLine[]) {
  const totals = computeDocumentTotals(lines, { stamp: 0, mode: "document", givenLineTotals: true });
  return { subtotal: totals.subtotal, tva: totals.tvaAmount, total: totals.totalAmount, ratio: totals.tvaRatio };
}

async function readInvoiceLines(invoiceId: number, executor: Executor): Promise<InvoiceLine[]> {
  return executor.select<InvoiceLine>(
    `SELECT ii.id, ii.product_id, ii.quantity, ii.unit_price, ii.tva_rate, ii.remise, p.name AS product_name, p.is_service
     FROM invoice_items ii LEFT JOIN products p ON p.id = ii.product_id
     WHERE ii.invoice_id = ? ORDER BY ii.id`,
    [invoiceId],
  );
}

const LINE_COLUMNS = ["product_id", "quantity", "unit_price", "tva_rate", "remise", "return_to_stock", "total"] as const;

async function insertLines(creditNoteId: number, lines: NewLine[], executor: Executor): Promise<void> {
  const rows = lines.map((line) => LINE_COLUMNS.map((column) => line[column]));
  await insertLineSet("credit_note_items", creditNoteId, LINE_COLUMNS, rows, executor);
}

// ---- Stock returns -----------------------------------------------------------------------------

async function returnWarehouse(executor: Executor): Promise<number | null> {
  return resolveWarehouseId(await getDefaultWarehouseId(executor), executor);
}

// One entry per line that takes units back, in line order, all in one set.
async function bookReturns(creditNoteId: number, documentNumber: string, lines: NewLine[], executor: Executor) {
  const returned = lines.filter((line) => line.returned > 0);
  if (returned.length === 0) return;
  const warehouseId = await returnWarehouse(executor);
  await addStockMovements(
    returned.map((line) => ({
      product_id: line.product_id,
      type: "IN",
      quantity: line.returned,
      source: "avoir",
      reference_id: creditNoteId,
      warehouse_id: warehouseId,
      notes: `Retour suite à ${documentNumber}`,
    })),
    executor,
  );
}

// Takes back out what the credit note took back into stock (its net returns in the ledger), one
// exit per stored line with a return, each up to its quantity in line order (lines of service
// articles never returned any), all in one set.
async function reverseReturns(creditNoteId: number, note: string, executor: Executor): Promise<void> {
  const stored = await executor.select<{ product_id: number; quantity: number }>(
    `SELECT cni.product_id, cni.quantity FROM credit_note_items cni LEFT JOIN products p ON p.id = cni.product_id
     WHERE cni.credit_note_id = ? AND cni.return_to_stock = 1 AND COALESCE(p.is_service, 0) = 0 ORDER BY cni.id`,
    [creditNoteId],
  );
  const toTakeBack = new Map<number, number>();
  for (const line of await netReturns("cn.id = ?", [creditNoteId], executor)) toTakeBack.set(line.productId, line.quantity);
  const exits: { product_id: number; quantity: number }[] = [];
  for (const [at, line] of stored.entries()) {
    const left = toTakeBack.get(line.product_id) ?? 0;
    const lastOfArticle = !stored.slice(at + 1).some((later) => later.product_id === line.product_id);
    const quantity = lastOfArticle ? left : Math.min(left, Number(line.quantity) || 0);
    if (quantity <= 0) continue;
    toTakeBack.set(line.product_id, left - quantity);
    exits.push({ product_id: line.product_id, quantity });
  }
  if (exits.length === 0) return;
  const warehouseId = await returnWarehouse(executor);
  await addStockMovements(
    exits.map((exit) => ({ ...exit, type: "OUT", source: "avoir", reference_id: creditNoteId, warehouse_id: warehouseId, notes: note })),
    executor,
  );
}

// ---- Writes ------------------------------------------------------------------------------------

const givenDate = (date: string | null | undefined) => (date ? date : toLocalIsoDate());

// The same credit note asked twice at once (a double click) is made once; the quantities left to
// credit are read inside the transaction, so two different ones cannot both take the last units.
export function createCreditNote(input: CreateCreditNoteInput, executor: Executor = getDatabase()): Promise<number> {
  return joinIdenticalCall(executor, "createCreditNote", [input], () => storeCreditNote(input, executor));
}

async function storeCreditNote(input: CreateCreditNoteInput, executor: Executor): Promise<number> {
  const invoiceId = Number(input.invoiceId);
  if (!Number.isFinite(invoiceId) || invoiceId <= 0) throw new Error("Facture client invalide.");
  if (!input.lines || input.lines.length === 0) throw new Error("Ajoutez au moins une ligne à l'avoir.");

  return executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{ id: number; document_number: string; client_id: number }>(
      "SELECT id, document_number, client_id FROM invoices WHERE id = ?",
      [invoiceId],
    );
    if (!invoice) throw new Error("Facture introuvable.");
    const lines = buildLines(
      await readInvoiceLines(invoiceId, tx),
      await getCreditedQuantities(invoiceId, null, tx),
      input.lines,
      await returnRoom(invoiceId, null, tx),
    );
    const totals = creditNoteTotals(lines);
    const number = await allocateCreditNoteNumber(invoice.document_number, tx);

    const inserted = await tx.execute(
      `INSERT INTO credit_notes (document_number, client_id, invoice_id, date, status, amount, subtotal, tva_rate, tva_amount,
         total_amount, used_amount, refunded_amount, flow_suffix_norm, avoir_sequence, notes)
       VALUES (?, ?, ?, ?, 'available', ?, ?, ?, ?, ?, 0, 0, ?, ?, NULL)`,
      [
        number.documentNumber,
        invoice.client_id,
        invoiceId,
        givenDate(input.date),
        totals.total,
        totals.subtotal,
        totals.ratio,
        totals.tva,
        totals.total,
        number.flowSuffixNorm,
        number.sequence,
      ],
    );
    const id = inserted.lastInsertId;
    await insertLines(id, lines, tx);
    await bookReturns(id, number.documentNumber, lines, tx);
    return id;
  });
}

// A credit note of which any value was attached or refunded is fixed.
function assertUntouched(note: StoredCreditNote, message: string): void {
  if (
    exceeds(note.used_amount, 0) ||
    exceeds(note.refunded_amount, 0) ||
    (note.status ?? "") !== "available"
  ) {
    throw new Error(message);
  }
}

// The same rewrite sent twice at once books its stock corrections once.
export function updateCreditNote(creditNoteId: number, input: UpdateCreditNoteInput, executor: Executor = getDatabase()): Promise<void> {
  return joinIdenticalCall(executor, "updateCreditNote", [creditNoteId, input], () => rewriteCreditNote(creditNoteId, input, executor));
}

async function rewriteCreditNote(creditNoteId: number, input: UpdateCreditNoteInput, executor: Executor): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<StoredCreditNote>("SELECT * FROM credit_notes WHERE id = ?", [creditNoteId]);
    if (!note) throw new Error("Facture d'avoir introuvable.");
    assertUntouched(note, "Modification interdite : cet avoir a déjà été utilisé ou remboursé.");
    if (!input.lines || input.lines.length === 0) throw new Error("Ajoutez au moins une ligne à l'avoir.");
    const invoiceId = note.invoice_id ?? 0;
    const lines = buildLines(
      await readInvoiceLines(invoiceId, tx),
      await getCreditedQuantities(invoiceId, creditNoteId, tx),
      input.lines,
      await returnRoom(invoiceId, creditNoteId, tx),
    );

    await reverseReturns(creditNoteId, `Annulation ligne avant modification ${note.document_number}`, tx);
    const totals = creditNoteTotals(lines);
    await tx.execute(
      `UPDATE credit_notes SET date = ?, notes = ?, amount = ?, subtotal = ?, tva_rate = ?, tva_amount = ?, total_amount = ?
       WHERE id = ?`,
      [givenDate(input.date), input.notes ?? null, totals.total, totals.subtotal, totals.ratio, totals.tva, totals.total, creditNoteId],
    );
    await tx.execute("DELETE FROM credit_note_items WHERE credit_note_id = ?", [creditNoteId]);
    await insertLines(creditNoteId, lines, tx);
    await bookReturns(creditNoteId, note.document_number, lines, tx);
    await refreshCreditNoteStatus(creditNoteId, tx);
  });
}

export async function deleteCreditNote(creditNoteId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [note] = await tx.select<StoredCreditNote>("SELECT * FROM credit_notes WHERE id = ?", [creditNoteId]);
    if (!note) throw new Error("Facture d'avoir introuvable.");
    assertUntouched(note, "Suppression interdite : cet avoir a déjà été utilisé ou remboursé.");
    await reverseReturns(creditNoteId, `Annulation suppression avoir ${note.document_number}`, tx);
    await tx.execute("DELETE FROM credit_note_items WHERE credit_note_id = ?", [creditNoteId]);
    await tx.execute("DELETE FROM credit_notes WHERE id = ?", [creditNoteId]);
  });
}
