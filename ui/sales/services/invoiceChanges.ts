// What happens to a customer invoice after its creation: its paid amount by number, rewriting its
// lines, rebuilding it from its delivery notes, deleting it, its payments and delivered quantities.
import type { Executor } from "../../data/database";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import type { invoice_items, invoices } from "../../data/records";
import { reaches, roundMoney, toMillimes } from "../../data/money";
import { deleteInvoiceAdvanceApplications } from "../../treasury/payments/advances";
import { paidOnInvoiceOf } from "../../treasury/payments/conditions";
import { refreshInvoicePaidTotals } from "../../treasury/payments/invoicePayments";
import { clientDisplayNameSql } from "../../data/clientName";
import { readInvoiceCredits } from "./creditNotes";
import { billedNoteLines } from "./deliveryLinePrices";
import { HEADER_CLIENT_COLUMNS, insertPricedLines, pricedLineOf, selectLinesWithNames, type PricedLine, type PricedLineInput } from "./documentLines";
import { computeInvoiceStatus, settledCoverRefusal } from "../../data/invoiceStatus";
import { invoiceBillsNoteSql, invoiceBillsWholeOrder, notesBilledBy } from "./invoicedNotes";
import { computeDocumentTotals, storedStamp } from "./totals";

export interface InvoicePaidIndex {
  paidForInvoiceDocument(invoiceNumber: string | null | undefined): number;
}

export interface InvoiceUpdate {
  client_id: number;
  date: string;
  notes?: string | null;
  items?: PricedLineInput[] | null;
}

export interface InvoiceForEdit {
  header: Record<string, unknown>;
  items: Record<string, unknown>[];
  linesLocked: boolean;
}

// Paid amount per normalised invoice number, from the counting payments other than advances.
export async function loadInvoicePaidIndex(executor: Executor = getDatabase()): Promise<InvoicePaidIndex> {
  // One row per paid invoice; a payment whose invoice no longer exists drops out of the join.
  const paidInvoices = await executor.select<PaidInvoice>(
    `SELECT f.document_number, SUM(r.amount) AS paid_amount FROM reglements r JOIN invoices f ON f.id = r.invoice_id
     WHERE ${paidOnInvoiceOf("r")} GROUP BY f.id`,
  );
  const sums = paidSums(paidInvoices.map((row) => normalizeDocumentNumber(row.document_number)), paidInvoices);
  return { paidForInvoiceDocument: (number) => sums.get(normalizeDocumentNumber(number)) ?? 0 };
}

interface PaidInvoice {
  document_number: string;
  paid_amount: number | null; // the sum of the invoice's counting payments; null for none
}

// The paid index's sums by normalised number (`keys`, one per invoice), each rounded, from
// invoices each with the sum of its own counting payments.
function paidSums(keys: readonly string[], invoices: readonly PaidInvoice[]): Map<string, number> {
  const sums = new Map<string, number>();
  invoices.forEach((row, index) => {
    if (row.paid_amount === null) return;
    const amount = Number(row.paid_amount);
    sums.set(keys[index], (sums.get(keys[index]) ?? 0) + (Number.isFinite(amount) ? amount : 0));
  });
  for (const [key, sum] of sums) sums.set(key, roundMoney(sum));
  return sums;
}

// The larger of the stored paid amount and the one found by number.
function paidOf(invoice: { document_number: string; paid_amount: number | null }, index: InvoicePaidIndex): number {
  return Math.max(Number(invoice.paid_amount ?? 0) || 0, index.paidForInvoiceDocument(invoice.document_number));
}

function isFullyPaid(paid: number, invoice: { total_amount: number }) {
  return reaches(paid, invoice.total_amount);
}

export async function loadInvoiceForEdit(id: number, executor: Executor = getDatabase()): Promise<InvoiceForEdit | null> {
  const [header] = await executor.select<Record<string, unknown> & { document_number: string; paid_amount: number; total_amount: number }>(
    `SELECT f.*, ${HEADER_CLIENT_COLUMNS} FROM invoices f LEFT JOIN clients c ON c.id = f.client_id WHERE f.id = ?`,
    [id],
  );
  if (!header) return null;
  return {
    header,
    items: await selectLinesWithNames("invoice_items", id, executor),
    linesLocked: isFullyPaid(paidOf(header, await loadInvoicePaidIndex(executor)), header),
  };
}

interface InvoiceToRewrite {
  id: number;
  document_number: string;
  paid_amount: number | null;
  timbre_fiscal: number | null;
}

// Rewrites the invoice's lines and amounts (TVA rounded once, the stored stamp kept), then its paid
// state. Lines that would bill less of an article than the invoice's credit notes credit, a total
// below `paid` (what is paid on the invoice) or below what they credit, or an article credited at
// a price, rate or discount it would no longer be billed at, are refused before any write, so no
// correction leaves an invoice paid or credited beyond what it bills.
async function rewriteLines(invoice: InvoiceToRewrite, lines: PricedLine[], paid: number, tx: Executor): Promise<void> {
  const totals = computeDocumentTotals(lines, { stamp: storedStamp(invoice.timbre_fiscal), mode: "document", givenLineTotals: true });
  const corrected = {
    total: totals.totalAmount,
    lines: lines.map((line) => ({
      productId: Number(line.product_id),
      quantity: line.quantity,
      unitPrice: line.unit_price,
      tvaRate: line.tva_rate,
      remise: line.remise,
    })),
  };
  const refusal = settledCoverRefusal(invoice.document_number, corrected, paid, await readInvoiceCredits(invoice.id, tx));
  if (refusal !== null) throw new Error(refusal);
  await tx.execute("UPDATE invoices SET subtotal = ?, tva_rate = ?, tva_amount = ?, total_amount = ? WHERE id = ?", [
    totals.subtotal,
    totals.tvaRatio,
    totals.tvaAmount,
    totals.totalAmount,
    invoice.id,
  ]);
  await tx.execute("DELETE FROM invoice_items WHERE invoice_id = ?", [invoice.id]);
  await insertPricedLines("invoice_items", invoice.id, lines, tx);
  await refreshInvoicePaidTotals(invoice.id, tx);
}

const INVOICE_TO_REWRITE = "SELECT id, client_id, document_number, total_amount, paid_amount, timbre_fiscal, status FROM invoices WHERE id = ?";

// What stays with the invoice's client when the invoice changes client: its payments, the advances
// applied to it (the applications and their allocations) and the credit notes made from it or
// applied to it. Whatever the kind, a bounced cheque included: each is booked to that client.
const ATTACHED_SQL = `
  SELECT
    EXISTS (SELECT 1 FROM reglements WHERE invoice_id = ? AND COALESCE(payment_method, '') NOT IN ('avance', 'avoir')) AS payments,
    (EXISTS (SELECT 1 FROM reglements WHERE invoice_id = ? AND payment_method = 'avance')
      OR EXISTS (SELECT 1 FROM avance_allocations WHERE invoice_id = ?)) AS advances,
    (EXISTS (SELECT 1 FROM credit_notes WHERE invoice_id = ?)
      OR EXISTS (SELECT 1 FROM reglements WHERE invoice_id = ? AND payment_method = 'avoir')) AS credits`;

const ATTACHED_NAMES = { payments: "des paiements", advances: "des avances appliquées", credits: "des factures d'avoir" } as const;

// The refusal of a change of client while something is attached to the invoice, or null. Moving
// those along would rewrite the first client's payments, advances and credit notes behind his
// back; the user removes them first, knowingly.
async function clientChangeRefusal(invoiceId: number, tx: Executor): Promise<string | null> {
  const [found] = await tx.select<Record<keyof typeof ATTACHED_NAMES, number>>(ATTACHED_SQL, Array<number>(5).fill(invoiceId));
  const named = (Object.keys(ATTACHED_NAMES) as (keyof typeof ATTACHED_NAMES)[])
    .filter((kind) => Number(found?.[kind]) === 1)
    .map((kind) => ATTACHED_NAMES[kind]);
  if (named.length === 0) return null;
  const list = named.length === 1 ? named[0] : `${named.slice(0, -1).join(", ")} et ${named[named.length - 1]}`;
  return `Changement de client impossible : cette facture a ${list}. Supprimez-les d'abord.`;
}

// Rewrites the header and, until the invoice is fully paid, its lines and amounts (TVA rounded once,
// the stored stamp kept), never below what is paid or credited on it. Its client changes only while
// nothing is attached to it (clientChangeRefusal). No delivery note and no stock is touched.
export async function updateInvoice(id: number, update: InvoiceUpdate, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<InvoiceToRewrite & { client_id: number | null; total_amount: number }>(INVOICE_TO_REWRITE, [id]);
    if (!invoice) throw new Error("Facture client introuvable.");
    if (Number(invoice.client_id) !== Number(update.client_id)) {
      const refusal = await clientChangeRefusal(id, tx);
      if (refusal !== null) throw new Error(refusal);
    }
    const items = update.items ?? [];
    const header = [update.client_id, update.date, update.notes || ""];
    const paid = paidOf(invoice, await loadInvoicePaidIndex(tx));
    if (isFullyPaid(paid, invoice)) {
      if (items.length > 0) throw new Error("Modification des lignes interdite : cette facture est entièrement payée.");
      await tx.execute("UPDATE invoices SET client_id = ?, date = ?, notes = ? WHERE id = ?", [...header, id]);
      return;
    }
    if (items.length === 0) throw new Error("Ajoutez au moins un article.");
    await tx.execute("UPDATE invoices SET client_id = ?, date = ?, notes = ? WHERE id = ?", [...header, id]);
    await rewriteLines(invoice, items.map((item) => pricedLineOf(item, 0)), paid, tx);
  });
}

// Rebuilds an invoice of delivery notes from every note it bills (invoicedNotes.ts), each line at
// the price the note counts at (deliveryLinePrices.ts), so a rebuild keeps the prices the invoice
// was made with; then its paid state. An invoice of a whole sales order bills the order's lines,
// whatever its notes become, and is left as it is; so is an invoice without notes.
export async function rebuildInvoiceFromDeliveryNotes(invoiceId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<InvoiceToRewrite>(INVOICE_TO_REWRITE, [invoiceId]);
    if (!invoice || (await invoiceBillsWholeOrder(invoiceId, tx))) return;
    const notes = await notesBilledBy(invoiceId, tx);
    if (notes.length === 0) return;
    await rewriteLines(invoice, await billedNoteLines(notes, tx), paidOf(invoice, await loadInvoicePaidIndex(tx)), tx);
  });
}

// Deletes an invoice on which nothing is paid and that no credit note names, freeing its delivery
// notes, payments and instruments, and gives its number back; every refusal comes before the first
// write, and the whole delete is one transaction.
export async function deleteInvoice(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{ document_number: string; paid_amount: number | null }>(
      "SELECT document_number, paid_amount FROM invoices WHERE id = ?",
      [id],
    );
    if (!invoice) throw new Error("Facture client introuvable.");
    if (toMillimes(paidOf(invoice, await loadInvoicePaidIndex(tx))) > 0) {
      throw new Error("Suppression interdite : un paiement a déjà été enregistré sur cette facture.");
    }
    if ((await tx.select("SELECT 1 FROM credit_notes WHERE invoice_id = ? LIMIT 1", [id])).length > 0) {
      throw new Error("Suppression interdite : une facture d'avoir existe pour cette facture.");
    }
    await deleteInvoiceAdvanceApplications(id, tx);
    await tx.execute("UPDATE delivery_notes SET invoice_id = NULL WHERE invoice_id = ?", [id]);
    await tx.execute("UPDATE portefeuille_items SET invoice_id = NULL WHERE invoice_id = ?", [id]);
    await tx.execute("UPDATE reglements SET invoice_id = NULL WHERE invoice_id = ?", [id]);
    await tx.execute("DELETE FROM invoice_items WHERE invoice_id = ?", [id]);
    await tx.execute("DELETE FROM invoices WHERE id = ?", [id]);
    await releaseSalesDocumentNumber("FC", invoice.document_number, tx);
  });
}

// The invoice's payments other than advances, oldest first, each with the number of the sales order
// behind it: its own, else that of the advance an application drew on.
export function listInvoicePayments(invoiceId: number, executor: Executor = getDatabase()): Promise<Record<string, unknown>[]> {
  return executor.select(
    `SELECT r.*, COALESCE(
       (SELECT so.document_number FROM sales_orders so WHERE so.id = r.sales_order_id),
       (SELECT so.document_number FROM sales_orders so WHERE so.id = (
          SELECT MIN(adv.sales_order_id) FROM avance_allocations aa JOIN reglements adv ON adv.id = aa.avance_reglement_id
          WHERE aa.application_reglement_id = r.id AND aa.invoice_id = r.invoice_id)),
       '') AS order_number
     FROM reglements r WHERE r.invoice_id = ? AND r.type != 'avance' ORDER BY r.date ASC, r.id ASC`,
    [invoiceId],
  );
}

// Product id → quantity of the finalized delivery notes behind the invoice.
export async function getDeliveredQuantitiesForInvoice(invoiceId: number, executor: Executor = getDatabase()): Promise<Map<number, number>> {
  const rows = await executor.select<{ product_id: number; quantity: number }>(
    `SELECT dni.product_id, SUM(dni.quantity) AS quantity FROM delivery_note_items dni
     JOIN delivery_notes dn ON dn.id = dni.delivery_note_id
     JOIN invoices f ON f.id = ?
     WHERE dn.status = 'finalized'
       AND ${invoiceBillsNoteSql("f", "dn")}
     GROUP BY dni.product_id`,
    [invoiceId],
  );
  return new Map(rows.map((row) => [Number(row.product_id), Number(row.quantity)]));
}

// An invoice as the invoice screens show it: with its client's display name, the paid amount of
// the paid index in place of the stored one, and the status worked out from it (a stored
// 'cancelled' stays).
export interface InvoiceRow extends invoices {
  client_name: string;
}

export interface InvoiceDetails {
  invoice: InvoiceRow;
  lines: (invoice_items & { product_name: string | null })[];
  deliveryNotes: { id: number; document_number: string; date: string; status: string }[];
  delivered: Map<number, number>;
  payments: Record<string, unknown>[];
}

// An invoice of the invoices list: what the list shows, filters and sums, and what its payment
// dialog starts from, with the same paid amount and status as InvoiceRow.
export type ListedInvoice = Pick<InvoiceRow, "id" | "document_number" | "client_id" | "client_name" | "date" | "status" | "total_amount" | "paid_amount">;

type PaidStateInput = Pick<InvoiceRow, "document_number" | "total_amount" | "status"> & { paid_amount: number | null };

// Gives a row just read its paid amount of the index and the status worked out from it. The row is
// the caller's own and is changed in place: a list of tens of thousands of rows is not copied.
function setPaidState<R extends PaidStateInput>(row: R, paid: number): R & { paid_amount: number } {
  row.paid_amount = paid;
  row.status = computeInvoiceStatus(row.total_amount, paid, row.status);
  return row as R & { paid_amount: number };
}

const INVOICE_ROW_SELECT = `SELECT f.*, ${clientDisplayNameSql} AS client_name FROM invoices f JOIN clients c ON c.id = f.client_id`;

// One invoice with its lines by id, the delivery notes behind it (those linked to it, the one it
// names and, when it bills its whole sales order, those of that order; each once, by id), the quantities they delivered and its
// payments; null when the invoice or its client does not exist. Six queries, sent together.
export async function loadInvoiceDetails(id: number, executor: Executor = getDatabase()): Promise<InvoiceDetails | null> {
  const [[row], index, lines, deliveryNotes, delivered, payments] = await Promise.all([
    executor.select<InvoiceRow>(`${INVOICE_ROW_SELECT} WHERE f.id = ?`, [id]),
    loadInvoicePaidIndex(executor),
    selectLinesWithNames<invoice_items & { product_name: string | null }>("invoice_items", id, executor),
    executor.select<{ id: number; document_number: string; date: string; status: string }>(
      `SELECT dn.id, dn.document_number, dn.date, dn.status FROM delivery_notes dn JOIN invoices f ON f.id = ?
       WHERE ${invoiceBillsNoteSql("f", "dn")}
       ORDER BY dn.id ASC`,
      [id],
    ),
    getDeliveredQuantitiesForInvoice(id, executor),
    listInvoicePayments(id, executor),
  ]);
  if (!row) return null;
  return { invoice: setPaidState(row, index.paidForInvoiceDocument(row.document_number)), lines, deliveryNotes, delivered, payments };
}
