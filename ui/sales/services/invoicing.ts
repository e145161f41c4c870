// Customer invoices (FC-NNNNN) made from the sales chain: from one delivery note, from a sales order,
// and from several delivery notes of one client. An invoice never moves stock. Each creation draws
// its number and writes the invoice, its lines and its links in one transaction, so a failure or a
// crash leaves no invoice, no lines, no links and no number drawn behind. What decides whether
// to create (the note's link, the order's invoice) is read again inside that transaction, so a
// double click makes one invoice. Whatever the road, a delivered unit is billed once: an order that
// some invoice of its notes already bills in part is billed by its remaining notes, not again by
// its ordered quantities (`invoicedNotes.ts` says which notes an invoice bills).
import type { Executor } from "../../data/database";
import { toLocalIsoDate } from "../../data/dates";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { billedNoteLines, FALLBACK_LINE_TVA, priceDeliveryNoteLines, valueDeliveryNotes } from "./deliveryLinePrices";
import { insertPricedLines, positiveId, pricedLineOf, type PricedLine, type PricedLineInput } from "./documentLines";
import { joinIdenticalCall } from "./identicalCalls";
import { billsWholeOrderSql, noteNotInvoicedSql } from "./invoicedNotes";
import { createWithNumber, type GuardedOutcome } from "./salesNumbers";
import { clampPercent, computeDocumentTotals, readNumber, TIMBRE_FISCAL_AMOUNT, type DocumentTotals } from "./totals";

export interface InvoiceableDeliveryNote {
  id: number;
  document_number: string;
  date: string;
  status: string;
  sales_order_id: number | null;
  line_count: number;
  total_ht: number;
}

export interface InvoicingLine {
  delivery_note_id: number;
  delivery_note_number: string;
  delivery_note_item_id: number;
  product_id: number;
  product_name: string;
  barcode: string | null;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  remise: number;
  is_service: boolean;
}

export interface InvoiceFromNotesLine {
  delivery_note_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate?: number | null;
  remise?: number | null;
}

export interface ManualInvoiceOptions {
  date?: string | null;
}

export interface InvoiceFromNotesOptions {
  date?: string | null;
  notes?: string | null;
}

interface InvoiceHeader {
  number: string;
  clientId: number;
  deliveryNoteId: number | null;
  salesOrderId: number | null;
  // Made from delivery notes: it bills those notes only, even when it records their order.
  fromNotes: boolean;
  date: string;
  totals: DocumentTotals;
  notes: string;
}

function marks(count: number): string {
  return Array.from({ length: count }, () => "?").join(", ");
}

// The refusal of a number that an invoice already holds, told apart by the editor, which shows it
// alone.
export class TakenInvoiceNumberError extends Error {
  constructor(number: string) {
    super(`Une facture client ${number} existe déjà pour ce numéro.`);
    this.name = "TakenInvoiceNumberError";
  }
}

async function refuseTakenNumber(number: string, tx: Executor): Promise<void> {
  if ((await tx.select("SELECT 1 FROM invoices WHERE document_number = ? LIMIT 1", [number])).length > 0) {
    throw new TakenInvoiceNumberError(number);
  }
}

async function insertInvoice(header: InvoiceHeader, tx: Executor): Promise<number> {
  const { totals } = header;
  const inserted = await tx.execute(
    `INSERT INTO invoices (document_number, client_id, delivery_note_id, sales_order_id, from_delivery_notes, date, status,
       subtotal, tva_rate, tva_amount, timbre_fiscal, total_amount, paid_amount, notes)
     VALUES (?, ?, ?, ?, ?, ?, 'unpaid', ?, ?, ?, ?, ?, 0, ?)`,
    [
      header.number,
      header.clientId,
      header.deliveryNoteId,
      header.salesOrderId,
      header.fromNotes ? 1 : 0,
      header.date,
      totals.subtotal,
      totals.tvaRatio,
      totals.tvaAmount,
      totals.timbreFiscal,
      totals.totalAmount,
      header.notes,
    ],
  );
  return inserted.lastInsertId;
}

// The invoice the note is linked to, when that invoice exists.
async function linkedInvoiceOf(noteId: number, executor: Executor): Promise<{ found: boolean; invoiceId: number | null }> {
  const [note] = await executor.select<{ invoice_id: number | null; existing: number | null }>(
    "SELECT dn.invoice_id, f.id AS existing FROM delivery_notes dn LEFT JOIN invoices f ON f.id = dn.invoice_id WHERE dn.id = ?",
    [noteId],
  );
  return { found: note !== undefined, invoiceId: note?.existing ?? null };
}

// "Créer Facture" of one delivery note: its existing invoice, the invoice of its sales order, or a
// new invoice of the note alone. A double click answers the invoice the first click made.
export async function invoiceDeliveryNote(noteId: number, executor: Executor = getDatabase()): Promise<number> {
  const [note] = await executor.select<{ invoice_id: number | null; sales_order_id: number | null }>(
    "SELECT invoice_id, sales_order_id FROM delivery_notes WHERE id = ?",
    [noteId],
  );
  if (!note) throw new Error("Bon de livraison introuvable");
  const { invoiceId } = await linkedInvoiceOf(noteId, executor);
  if (invoiceId !== null) return invoiceId;
  if (note.sales_order_id !== null) return createInvoiceFromSalesOrder(note.sales_order_id, { linkDeliveryNoteId: noteId }, executor);
  return createInvoiceFromDeliveryNote(noteId, executor);
}

interface NoteToInvoice {
  client_id: number;
  notes: string | null;
  lines: PricedLine[];
  totals: DocumentTotals;
}

// The note priced for its invoice as every road prices a note (deliveryLinePrices.ts): each line
// from the note, else its order's line, else the article's price, at 19 % unless a line gives a rate.
async function readNoteToInvoice(noteId: number, executor: Executor): Promise<{ refusal: string } | { note: NoteToInvoice }> {
  const [note] = await executor.select<{ client_id: number; notes: string | null }>(
    "SELECT client_id, notes FROM delivery_notes WHERE id = ?",
    [noteId],
  );
  if (!note) return { refusal: "Bon de livraison introuvable" };
  const lines = await billedNoteLines([noteId], executor);
  if (lines.length === 0) return { refusal: "Le bon de livraison n'a aucune ligne article ; impossible de créer la facture." };
  const totals = computeDocumentTotals(lines, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "document", givenLineTotals: true });
  return { note: { client_id: note.client_id, notes: note.notes, lines, totals } };
}

// A new invoice of the note alone. The note's link is read again inside the transaction and written
// only while it is empty: a note invoiced meanwhile answers its invoice and gives the number back.
export async function createInvoiceFromDeliveryNote(noteId: number, executor: Executor = getDatabase()): Promise<number> {
  const checked = await readNoteToInvoice(noteId, executor);
  if ("refusal" in checked) throw new Error(checked.refusal);
  return createWithNumber("FC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    const linked = await linkedInvoiceOf(noteId, tx);
    if (linked.invoiceId !== null) return { found: linked.invoiceId };
    const current = await readNoteToInvoice(noteId, tx);
    if ("refusal" in current) return current;
    const { note } = current;
    await refuseTakenNumber(number, tx);
    const invoiceId = await insertInvoice(
      {
        number,
        clientId: note.client_id,
        deliveryNoteId: noteId,
        salesOrderId: null,
        fromNotes: true,
        date: toLocalIsoDate(),
        totals: note.totals,
        notes: note.notes || "",
      },
      tx,
    );
    await insertPricedLines("invoice_items", invoiceId, note.lines, tx);
    // A link to an invoice that no longer exists counts as none, as above.
    const link = await tx.execute(
      "UPDATE delivery_notes SET invoice_id = ? WHERE id = ? AND (invoice_id IS NULL OR invoice_id NOT IN (SELECT id FROM invoices))",
      [invoiceId, noteId],
    );
    if (link.rowsAffected !== 1) throw new Error("Conflit : le bon de livraison a été rattaché à une autre facture pendant l'opération.");
    return { made: invoiceId };
  });
}

// The invoice that bills the whole order; the note it is reached through is named on it when it
// names none yet.
async function existingOrderInvoice(orderId: number, linkNoteId: number | null, executor: Executor): Promise<number | null> {
  const [existing] = await executor.select<{ id: number }>(
    `SELECT id FROM invoices f WHERE f.sales_order_id = ? AND ${billsWholeOrderSql("f")} ORDER BY id ASC LIMIT 1`,
    [orderId],
  );
  if (!existing) return null;
  if (linkNoteId !== null) {
    await executor.execute("UPDATE invoices SET delivery_note_id = ? WHERE id = ? AND delivery_note_id IS NULL", [linkNoteId, existing.id]);
  }
  return existing.id;
}

type OrderToInvoice = { client_id: number; notes: string | null; quotation_id: number | null };

function readOrderToInvoice(orderId: number, executor: Executor): Promise<OrderToInvoice[]> {
  return executor.select<OrderToInvoice>("SELECT client_id, notes, quotation_id FROM sales_orders WHERE id = ?", [orderId]);
}

// Whether an invoice already bills some delivery note of the order (the order itself is billed by
// none).
async function orderPartlyInvoiced(orderId: number, executor: Executor): Promise<boolean> {
  const found = await executor.select(
    `SELECT 1 FROM delivery_notes dn WHERE dn.sales_order_id = ? AND NOT ${noteNotInvoicedSql("dn")} LIMIT 1`,
    [orderId],
  );
  return found.length > 0;
}

// The rest of an order partly billed through its notes: one invoice of its notes that no invoice
// bills yet (the note it was reached through first), of that note's client, at the prices the
// notes' lines count at. Its lines are read here, inside the transaction that writes them.
async function storeRestOfOrder(
  number: string,
  orderId: number,
  order: OrderToInvoice,
  linkNoteId: number | null,
  tx: Executor,
): Promise<GuardedOutcome<number>> {
  if (linkNoteId !== null) {
    // A double click waited for the first, which billed this note.
    const linked = await linkedInvoiceOf(linkNoteId, tx);
    if (linked.invoiceId !== null) return { found: linked.invoiceId };
  }
  const [reached] = linkNoteId === null ? [] : await tx.select<{ client_id: number }>("SELECT client_id FROM delivery_notes WHERE id = ?", [linkNoteId]);
  const client = Number(reached?.client_id ?? order.client_id);
  const rest = await tx.select<{ id: number }>(
    `SELECT dn.id FROM delivery_notes dn
     WHERE dn.sales_order_id = ? AND dn.client_id = ? AND COALESCE(dn.status, '') != 'cancelled' AND ${noteNotInvoicedSql("dn")}
     ORDER BY dn.id ASC`,
    [orderId, client],
  );
  const ids = [...new Set([...(linkNoteId === null ? [] : [linkNoteId]), ...rest.map((note) => Number(note.id))])];
  if (ids.length === 0) return { refusal: "Les bons de livraison de ce bon de commande sont déjà tous facturés." };
  const chosen = await readChosenNotes(client, ids, tx);
  if ("refusal" in chosen) return chosen;
  const requested = requestedLines(await getDeliveryNoteLinesForInvoicing(ids, tx), chosen.notes);
  const invoiceId = await storeNotesInvoice(
    number,
    { client, ids, chosen: chosen.notes, requested, date: toLocalIsoDate(), notes: order.notes || "" },
    tx,
  );
  return { made: invoiceId };
}

// Bills the ordered quantities and prices, whatever was delivered, unless some of its notes are
// billed already: then its remaining notes are billed (`storeRestOfOrder`). An order has one
// invoice of its own: it is looked for again inside the transaction, so a double click answers the
// invoice of the first one.
export async function createInvoiceFromSalesOrder(
  orderId: number,
  options: { linkDeliveryNoteId?: number | null } = {},
  executor: Executor = getDatabase(),
): Promise<number> {
  const [order] = await readOrderToInvoice(orderId, executor);
  if (!order) throw new Error("Bon de commande introuvable");
  const linkNoteId = positiveId(options.linkDeliveryNoteId);
  const existing = await existingOrderInvoice(orderId, linkNoteId, executor);
  if (existing !== null) return existing;
  return createWithNumber("FC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    const [current] = await readOrderToInvoice(orderId, tx);
    if (!current) return { refusal: "Bon de commande introuvable" };
    const made = await existingOrderInvoice(orderId, linkNoteId, tx);
    if (made !== null) return { found: made };
    if (await orderPartlyInvoiced(orderId, tx)) return storeRestOfOrder(number, orderId, current, linkNoteId, tx);
    const lines = await tx.select<PricedLine>(
      "SELECT soi.product_id, soi.quantity, soi.unit_price, soi.tva_rate, COALESCE(soi.remise, 0) AS remise, soi.total " +
        "FROM sales_order_items soi JOIN products p ON p.id = soi.product_id WHERE soi.sales_order_id = ? ORDER BY soi.id ASC",
      [orderId],
    );
    const totals = computeDocumentTotals(lines, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "document", givenLineTotals: true });
    const invoiceId = await insertInvoice(
      {
        number,
        clientId: current.client_id,
        deliveryNoteId: linkNoteId,
        salesOrderId: orderId,
        fromNotes: false,
        date: toLocalIsoDate(),
        totals,
        notes: current.notes || "",
      },
      tx,
    );
    await insertPricedLines("invoice_items", invoiceId, lines, tx);
    await tx.execute("UPDATE sales_orders SET status = 'delivered' WHERE id = ?", [orderId]);
    if (current.quotation_id !== null) {
      await tx.execute("UPDATE quotations SET status = 'accepted' WHERE id = ? AND status != 'rejected'", [current.quotation_id]);
    }
    return { made: invoiceId };
  });
}

// The client's delivery notes that are neither cancelled nor invoiced, newest first, with their
// line count and their HT at the prices their lines are invoiced at (`valueDeliveryNotes`).
export async function listInvoiceableDeliveryNotes(clientId: number, executor: Executor = getDatabase()): Promise<InvoiceableDeliveryNote[]> {
  const notes = await executor.select<Omit<InvoiceableDeliveryNote, "total_ht">>(
    `SELECT dn.id, dn.document_number, dn.date, dn.status, dn.sales_order_id,
       (SELECT COUNT(*) FROM delivery_note_items i WHERE i.delivery_note_id = dn.id) AS line_count
     FROM delivery_notes dn
     WHERE dn.client_id = ? AND COALESCE(dn.status, '') != 'cancelled' AND ${noteNotInvoicedSql("dn")}
     ORDER BY dn.date DESC, dn.id DESC`,
    [clientId],
  );
  const values = await valueDeliveryNotes(notes.map((note) => note.id), executor);
  return notes.map((note) => ({ ...note, line_count: Number(note.line_count), total_ht: values.get(note.id)?.ht ?? 0 }));
}

// The lines of the chosen notes as the editor offers them, priced by `priceDeliveryNoteLines` (the
// note line, then the order's line of that article, then the article; rate 19 when none gives one),
// as the invoice rebuild and the printed note price them; by note id, then line id. The notes offered
// are not invoiced yet, so no invoice's lines come into the chain.
export async function getDeliveryNoteLinesForInvoicing(noteIds: unknown[], executor: Executor = getDatabase()): Promise<InvoicingLine[]> {
  const ids = noteIds.map((id) => positiveId(id)).filter((id): id is number => id !== null);
  const lines = (await priceDeliveryNoteLines(ids, executor)).sort((a, b) => a.delivery_note_id - b.delivery_note_id);
  return lines.map((line) => ({
    delivery_note_id: line.delivery_note_id,
    delivery_note_number: line.delivery_note_number,
    delivery_note_item_id: line.id,
    product_id: line.product_id,
    product_name: line.product_name,
    barcode: line.barcode,
    quantity: line.quantity,
    unit_price: line.unit_price,
    tva_rate: line.tva_rate ?? FALLBACK_LINE_TVA,
    remise: line.remise,
    is_service: line.is_service,
  }));
}

interface ChosenNote {
  id: number;
  document_number: string;
  client_id: number;
  status: string | null;
  invoice_id: number | null;
  sales_order_id: number | null;
  named_by: string | null;
  order_invoice: string | null;
}

// The chosen notes by id, or the first refusal they meet: read before the number is drawn and again
// inside the transaction, where a note invoiced meanwhile is refused.
async function readChosenNotes(
  client: number,
  ids: number[],
  executor: Executor,
): Promise<{ refusal: string } | { notes: Map<number, ChosenNote> }> {
  const notes = await executor.select<ChosenNote>(
    `SELECT dn.id, dn.document_number, dn.client_id, dn.status, dn.invoice_id, dn.sales_order_id,
       (SELECT f.document_number FROM invoices f WHERE f.delivery_note_id = dn.id ORDER BY f.id LIMIT 1) AS named_by,
       (SELECT f.document_number FROM invoices f WHERE f.sales_order_id = dn.sales_order_id AND ${billsWholeOrderSql("f")}
          ORDER BY f.id LIMIT 1) AS order_invoice
     FROM delivery_notes dn WHERE dn.id IN (${marks(ids.length)}) ORDER BY dn.id ASC`,
    ids,
  );
  if (notes.length < ids.length) return { refusal: "Un ou plusieurs bons de livraison sont introuvables." };
  const byId = new Map(notes.map((note) => [note.id, note]));
  for (const id of ids) {
    const note = byId.get(id) as ChosenNote;
    if (Number(note.client_id) !== client) return { refusal: `Le bon de livraison ${note.document_number} n'appartient pas au client sélectionné.` };
    if (note.status === "cancelled") return { refusal: `Le bon de livraison ${note.document_number} est annulé.` };
    if (note.invoice_id !== null) return { refusal: `Le bon de livraison ${note.document_number} est déjà rattaché à une facture.` };
    if (note.named_by !== null) {
      return { refusal: `Le bon de livraison ${note.document_number} est déjà rattaché à la facture ${note.named_by}.` };
    }
    if (note.order_invoice !== null) {
      return { refusal: `Le bon de commande lié à ${note.document_number} a déjà une facture (${note.order_invoice}).` };
    }
  }
  return { notes: byId };
}

// A line asked for by an invoice of delivery notes, checked and rounded, with its note.
interface RequestedLine {
  noteId: number;
  line: Omit<PricedLine, "total">;
}

// The lines of the request in the given order, or the first refusal they meet: each of a chosen
// note, of a quantity above 0 (not rounded) and a price of 0 or more; rate and discount held in
// 0..100.
function requestedLines(lines: InvoiceFromNotesLine[], chosen: Map<number, ChosenNote>): RequestedLine[] {
  return lines.map((line) => {
    const noteId = Number(line.delivery_note_id);
    if (!chosen.has(noteId)) throw new Error("Une ligne référence un BL non sélectionné.");
    const quantity = readNumber(line.quantity, NaN);
    if (!(quantity > 0)) throw new Error("Quantité invalide sur une ligne.");
    const unitPrice = readNumber(line.unit_price, NaN);
    if (!(unitPrice >= 0)) throw new Error("Prix unitaire invalide sur une ligne.");
    return {
      noteId,
      line: {
        product_id: Number(line.product_id),
        quantity,
        unit_price: roundMoney(unitPrice),
        tva_rate: clampPercent(line.tva_rate),
        remise: clampPercent(line.remise),
      },
    };
  });
}

// The article and quantity of each line, in a fixed order, as one text to compare.
const lineKeys = (lines: { product_id: number; quantity: number }[]) =>
  lines
    .map((line) => `${Number(line.product_id)}×${Number(line.quantity)}`)
    .sort()
    .join(" ");

// The refusal of a request whose lines are not, note by note, the chosen notes' own articles and
// quantities: lines read for another set of notes (a note ticked while its lines were loading) or
// before a note was changed would link a note without billing what it delivered.
async function uncoveredNoteRefusal(ids: number[], chosen: Map<number, ChosenNote>, requested: RequestedLine[], executor: Executor): Promise<string | null> {
  const stored = await executor.select<{ delivery_note_id: number; product_id: number; quantity: number }>(
    `SELECT delivery_note_id, product_id, quantity FROM delivery_note_items WHERE delivery_note_id IN (${marks(ids.length)})`,
    ids,
  );
  for (const id of ids) {
    const own = lineKeys(stored.filter((line) => Number(line.delivery_note_id) === id));
    const asked = lineKeys(requested.filter((line) => line.noteId === id).map((line) => line.line));
    if (own !== asked) {
      const number = (chosen.get(id) as ChosenNote).document_number;
      return `Les lignes envoyées ne correspondent pas au bon de livraison ${number} : rechargez ses lignes puis réessayez.`;
    }
  }
  return null;
}

interface NotesInvoice {
  client: number;
  ids: number[];
  chosen: Map<number, ChosenNote>;
  requested: RequestedLine[];
  date: string;
  notes: string;
}

// Stores an invoice of the chosen notes with the requested lines, TVA rounded line by line, and
// links each note only where it is still free; a note taken meanwhile fails the whole transaction.
// The invoice names the chosen note with the highest id and records the notes' order when they all
// belong to one.
async function storeNotesInvoice(number: string, invoice: NotesInvoice, tx: Executor): Promise<number> {
  const priced = invoice.requested.map((requested) => requested.line);
  const totals = computeDocumentTotals(priced, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "line" });
  const orders = new Set([...invoice.chosen.values()].map((note) => note.sales_order_id));
  await refuseTakenNumber(number, tx);
  const invoiceId = await insertInvoice(
    {
      number,
      clientId: invoice.client,
      deliveryNoteId: Math.max(...invoice.ids),
      salesOrderId: orders.size === 1 ? [...orders][0] : null,
      fromNotes: true,
      date: invoice.date,
      totals,
      notes: invoice.notes,
    },
    tx,
  );
  if (!invoiceId) throw new Error("Insertion facture OK mais ID introuvable (lastInsertId vide).");
  await insertPricedLines(
    "invoice_items",
    invoiceId,
    priced.map((line, i) => ({ ...line, total: totals.lineTotals[i] })),
    tx,
  );
  for (const id of invoice.ids) {
    const linked = await tx.execute("UPDATE delivery_notes SET invoice_id = ? WHERE id = ? AND invoice_id IS NULL", [invoiceId, id]);
    // A bridge answer without a count of changed rows counts as one row changed.
    if ((linked.rowsAffected ?? 1) === 0) {
      const note = invoice.chosen.get(id) as ChosenNote;
      throw new Error(`Conflit : le bon de livraison ${note.document_number} a été rattaché à une autre facture pendant l'opération.`);
    }
  }
  return invoiceId;
}

// One invoice of several delivery notes of one client, at the prices the user confirmed. Every
// check runs before the number is drawn, and the notes and their lines are checked again inside the
// transaction that writes.
export async function createInvoiceFromDeliveryNotes(
  clientId: number,
  deliveryNoteIds: unknown[],
  lines: InvoiceFromNotesLine[],
  options: InvoiceFromNotesOptions = {},
  executor: Executor = getDatabase(),
): Promise<number> {
  const client = positiveId(clientId);
  if (client === null) throw new Error("Client invalide.");
  const ids = [...new Set((deliveryNoteIds ?? []).map((id) => positiveId(id)).filter((id): id is number => id !== null))];
  if (ids.length === 0) throw new Error("Sélectionnez au moins un bon de livraison.");
  if (!lines || lines.length === 0) throw new Error("Aucune ligne article : impossible de créer la facture.");

  const checked = await readChosenNotes(client, ids, executor);
  if ("refusal" in checked) throw new Error(checked.refusal);
  const requested = requestedLines(lines, checked.notes);
  const uncovered = await uncoveredNoteRefusal(ids, checked.notes, requested, executor);
  if (uncovered !== null) throw new Error(uncovered);

  return createWithNumber("FC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    const current = await readChosenNotes(client, ids, tx);
    if ("refusal" in current) return current;
    const changed = await uncoveredNoteRefusal(ids, current.notes, requested, tx);
    if (changed !== null) return { refusal: changed };
    const date = options.date || toLocalIsoDate();
    return { made: await storeNotesInvoice(number, { client, ids, chosen: current.notes, requested, date, notes: options.notes || "" }, tx) };
  });
}

// An invoice typed line by line: no delivery note, no order, TVA rounded line by line, stamp 1.000,
// nothing paid, no notes; no stock, link or payment is written. The draw of its number, the check
// that no invoice holds it, the invoice and its lines are one transaction, so a failed line leaves
// nothing; a number already taken stays consumed. The same call sent twice at once (a double click)
// makes one invoice.
export function createManualInvoice(
  clientId: number,
  lines: PricedLineInput[],
  options: ManualInvoiceOptions = {},
  executor: Executor = getDatabase(),
): Promise<number> {
  return joinIdenticalCall(executor, "createManualInvoice", [clientId, lines, options], async () => {
    const client = positiveId(clientId);
    if (client === null) throw new Error("Client invalide.");
    if (!lines || lines.length === 0) throw new Error("Ajoutez au moins un article.");
    const priced = lines.map((line) => pricedLineOf(line, 0));
    const totals = computeDocumentTotals(priced, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "line", givenLineTotals: true });
    return createWithNumber("FC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
      await refuseTakenNumber(number, tx);
      const invoiceId = await insertInvoice(
        { number, clientId: client, deliveryNoteId: null, salesOrderId: null, fromNotes: false, date: options.date || toLocalIsoDate(), totals, notes: "" },
        tx,
      );
      if (!invoiceId) throw new Error("Insertion facture OK mais ID introuvable (lastInsertId vide)");
      await insertPricedLines("invoice_items", invoiceId, priced, tx);
      return { made: invoiceId };
    });
  });
}
