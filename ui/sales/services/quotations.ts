// Quotations (DEV-NNNNN): storing and rewriting them, finding one by a typed number and turning one
// into a sales order.
import type { Executor } from "../../data/database";
import { clientDisplayNameSql } from "../../data/clientName";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { toLocalIsoDate } from "../../data/dates";
import { documentNumberMatches } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { likePattern, likePatternSql } from "../../data/likePattern";
import { roundMoney } from "../../data/money";
import {
  HEADER_CLIENT_COLUMNS,
  insertPricedLines,
  pricedLineOf,
  selectLinesByArticle,
  selectLinesWithNames,
  type ArticleLineSum,
  type PricedLine,
  type PricedLineInput,
} from "./documentLines";
import { createWithNumber, type GuardedOutcome } from "./salesNumbers";
import { computeDocumentTotals, TIMBRE_FISCAL_AMOUNT } from "./totals";

export type QuotationStatus = "draft" | "sent" | "accepted" | "rejected";

export interface QuotationInput {
  document_number: string;
  client_id: number;
  date: string;
  status: QuotationStatus | string;
  total_amount: number;
  notes?: string | null;
  items: PricedLineInput[];
}

export interface QuotationUpdate {
  client_id: number;
  date: string;
  notes?: string | null;
  items: PricedLineInput[];
}

export interface DocumentForEdit {
  header: Record<string, unknown>;
  items: Record<string, unknown>[];
}

export interface QuotationMatch {
  id: number;
  document_number: string;
  client_id: number;
  client_name: string | null;
  status: string;
}

// The TTC of a quotation or order from its given line totals: TVA rounded once, stamp included.
export function orderTotalAmount(lines: PricedLine[]): number {
  return computeDocumentTotals(lines, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "document", givenLineTotals: true }).totalAmount;
}

// Stores a quotation under the number given. The lines are checked and rounded here and the total
// is computed from them, whatever total the caller sent. A second call with the same number (a
// double click) is refused.
export async function createQuotation(input: QuotationInput, executor: Executor = getDatabase()): Promise<number> {
  const lines = input.items.map((item) => pricedLineOf(item, 19));
  return executor.transaction(async (tx) => {
    if ((await tx.select("SELECT 1 FROM quotations WHERE document_number = ?", [input.document_number])).length > 0) {
      throw new Error(`Un devis ${input.document_number} existe déjà pour ce numéro.`);
    }
    const inserted = await tx.execute(
      "INSERT INTO quotations (document_number, client_id, date, status, total_amount, notes) VALUES (?, ?, ?, ?, ?, ?)",
      [input.document_number, input.client_id, input.date, input.status, orderTotalAmount(lines), input.notes || ""],
    );
    await insertPricedLines("quotation_items", inserted.lastInsertId, lines, tx);
    return inserted.lastInsertId;
  });
}

// The quotation editor's creation: draws the "DEV" number and stores the quotation under it in the
// same transaction, answering the new id and its number.
export function createNumberedQuotation(
  input: Omit<QuotationInput, "document_number">,
  executor: Executor = getDatabase(),
): Promise<{ id: number; documentNumber: string }> {
  return createWithNumber("DEV", executor, async (number, tx): Promise<GuardedOutcome<{ id: number; documentNumber: string }>> => ({
    made: { id: await createQuotation({ ...input, document_number: number }, tx), documentNumber: number },
  }));
}

export async function loadQuotationForEdit(id: number, executor: Executor = getDatabase()): Promise<DocumentForEdit | null> {
  const [header] = await executor.select<Record<string, unknown>>(
    `SELECT q.*, ${HEADER_CLIENT_COLUMNS} FROM quotations q LEFT JOIN clients c ON c.id = q.client_id WHERE q.id = ?`,
    [id],
  );
  if (!header) return null;
  return { header, items: await selectLinesWithNames("quotation_items", id, executor) };
}

export async function updateQuotation(id: number, update: QuotationUpdate, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{ status: string }>("SELECT status FROM quotations WHERE id = ?", [id]);
    if (!row) throw new Error("Devis introuvable.");
    if (row.status === "rejected") throw new Error("Modification interdite : ce devis est rejeté.");
    if (!update.items || update.items.length === 0) throw new Error("Ajoutez au moins un article.");
    const lines = update.items.map((item) => pricedLineOf(item, 19));
    await tx.execute("UPDATE quotations SET client_id = ?, date = ?, notes = ?, total_amount = ? WHERE id = ?", [
      update.client_id,
      update.date,
      update.notes || "",
      orderTotalAmount(lines),
      id,
    ]);
    await tx.execute("DELETE FROM quotation_items WHERE quotation_id = ?", [id]);
    await insertPricedLines("quotation_items", id, lines, tx);
  });
}

// No guard: its orders lose the link, its number is given back.
export async function deleteQuotation(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{ document_number: string | null }>("SELECT document_number FROM quotations WHERE id = ?", [id]);
    await tx.execute("UPDATE sales_orders SET quotation_id = NULL WHERE quotation_id = ?", [id]);
    await tx.execute("DELETE FROM quotation_items WHERE quotation_id = ?", [id]);
    await tx.execute("DELETE FROM quotations WHERE id = ?", [id]);
    if (row?.document_number) await releaseSalesDocumentNumber("DEV", row.document_number, tx);
  });
}

interface QuotationLineRow extends PricedLine {
  product_exists: number | null;
}

interface ConvertibleQuotation {
  clientId: number;
  totalAmount: number;
  notes: string;
  lines: PricedLine[];
}

async function firstOrderOf(quotationId: number, executor: Executor): Promise<number | null> {
  const [order] = await executor.select<{ id: number }>(
    "SELECT id FROM sales_orders WHERE quotation_id = ? ORDER BY id ASC LIMIT 1",
    [quotationId],
  );
  return order ? order.id : null;
}

// The conversion's checks, in their order; read once before the number is drawn and again inside
// the transaction that writes, where an order made meanwhile is found.
async function readConvertible(
  quotationId: number,
  executor: Executor,
): Promise<{ refusal: string } | { orderId: number } | { quotation: ConvertibleQuotation }> {
  const [quotation] = await executor.select<{ client_id: unknown; status: string; total_amount: number; notes: string | null }>(
    "SELECT client_id, status, total_amount, notes FROM quotations WHERE id = ?",
    [quotationId],
  );
  if (!quotation) return { refusal: "Devis introuvable" };
  if (quotation.status === "rejected") return { refusal: "Impossible de convertir un devis rejeté." };
  const clientId = quotation.client_id;
  if (clientId === null || clientId === "" || !Number.isFinite(Number(clientId))) {
    return { refusal: "Devis invalide : client_id manquant." };
  }
  const existing = await firstOrderOf(quotationId, executor);
  if (existing !== null) return { orderId: existing };
  const lines = await executor.select<QuotationLineRow>(
    "SELECT qi.product_id, qi.quantity, qi.unit_price, qi.tva_rate, COALESCE(qi.remise, 0) AS remise, qi.total, " +
      "p.id AS product_exists FROM quotation_items qi LEFT JOIN products p ON p.id = qi.product_id " +
      "WHERE qi.quotation_id = ? ORDER BY qi.id ASC",
    [quotationId],
  );
  if (lines.length === 0) {
    return { refusal: "Ce devis ne contient aucune ligne article : ajoutez des produits avant conversion." };
  }
  const orphan = lines.find((line) => line.product_exists === null);
  if (orphan) return { refusal: `Ligne devis invalide : produit id ${orphan.product_id} introuvable (supprimé ou corrompu).` };
  return {
    quotation: {
      clientId: Number(clientId),
      totalAmount: roundMoney(quotation.total_amount),
      notes: quotation.notes || "",
      lines: lines.map(({ product_exists: _exists, ...line }) => line),
    },
  };
}

const CONVERTED_ALREADY = "Ce devis a déjà un bon de commande associé. Impossible de convertir une seconde fois.";

// `existing` says what a quotation that already has an order gives: the refusal of a second
// conversion, or that order, whatever the quotation's state.
async function convertQuotation(quotationId: number, existing: "refuse" | "answer", executor: Executor): Promise<number> {
  const ordered = existing === "answer" ? await firstOrderOf(quotationId, executor) : null;
  if (ordered !== null) return ordered;
  const checked = await readConvertible(quotationId, executor);
  if ("refusal" in checked) throw new Error(checked.refusal);
  if ("orderId" in checked) {
    if (existing === "answer") return checked.orderId;
    throw new Error(CONVERTED_ALREADY);
  }
  return createWithNumber("BC", executor, async (number, tx): Promise<GuardedOutcome<number>> => {
    const orderedMeanwhile = existing === "answer" ? await firstOrderOf(quotationId, tx) : null;
    if (orderedMeanwhile !== null) return { found: orderedMeanwhile };
    const current = await readConvertible(quotationId, tx);
    if ("refusal" in current) return current;
    if ("orderId" in current) return existing === "answer" ? { found: current.orderId } : { refusal: CONVERTED_ALREADY };
    const { quotation } = current;
    const taken = await tx.select("SELECT id FROM sales_orders WHERE document_number = ?", [number]);
    if (taken.length > 0) {
      throw new Error(`Un bon de commande (${number}) existe déjà. Conversion impossible pour éviter un doublon de numéro.`);
    }
    const inserted = await tx.execute(
      "INSERT INTO sales_orders (document_number, client_id, quotation_id, date, status, total_amount, notes) " +
        "VALUES (?, ?, ?, ?, 'pending', ?, ?)",
      [number, quotation.clientId, quotationId, toLocalIsoDate(), quotation.totalAmount, quotation.notes],
    );
    await insertPricedLines("sales_order_items", inserted.lastInsertId, quotation.lines, tx);
    await tx.execute("UPDATE quotations SET status = 'accepted' WHERE id = ?", [quotationId]);
    return { made: inserted.lastInsertId };
  });
}

export function convertQuotationToSalesOrder(quotationId: number, executor: Executor = getDatabase()): Promise<number> {
  return convertQuotation(quotationId, "refuse", executor);
}

export async function findQuotationByNumber(typed: string, executor: Executor = getDatabase()): Promise<QuotationMatch | null> {
  const query = (typed ?? "").trim();
  if (!query) return null;
  const rows = await executor.select<QuotationMatch>(
    `SELECT q.id, q.document_number, q.client_id, ${clientDisplayNameSql} AS client_name, q.status ` +
      "FROM quotations q LEFT JOIN clients c ON c.id = q.client_id WHERE q.document_number IS NOT NULL ORDER BY q.id ASC",
  );
  return rows.find((row) => row.status !== "rejected" && documentNumberMatches(row.document_number, query)) ?? null;
}

// The quotation's first sales order, made now when it has none.
export function ensureSalesOrderForQuotation(quotationId: number, executor: Executor = getDatabase()): Promise<number> {
  return convertQuotation(quotationId, "answer", executor);
}

// Every quotation that a sales order refers to becomes 'accepted', in one statement; a rejected
// quotation stays rejected.
export async function markOrderedQuotationsAccepted(executor: Executor = getDatabase()): Promise<number> {
  const updated = await executor.execute(
    "UPDATE quotations SET status = 'accepted' WHERE COALESCE(status, '') NOT IN ('accepted', 'rejected') " +
      "AND id IN (SELECT quotation_id FROM sales_orders WHERE quotation_id IS NOT NULL)",
  );
  return updated.rowsAffected;
}

// Only a draft is rejected; a quotation that is not (or no longer) a draft is refused.
export async function rejectQuotation(id: number, executor: Executor = getDatabase()): Promise<void> {
  const updated = await executor.execute("UPDATE quotations SET status = 'rejected' WHERE id = ? AND status = 'draft'", [id]);
  if (updated.rowsAffected !== 1) throw new Error("Seul un devis brouillon peut être rejeté.");
}

// A quotation found for a new sales order: its client, and its lines whose article still exists.
export interface QuotationForOrder {
  id: number;
  document_number: string;
  client: Record<string, unknown> & { c_id: number | null };
  items: Record<string, unknown>[];
}

export const NO_QUOTATION_FOUND = "Aucun devis trouvé avec ce numéro. Saisissez un numéro de devis (ex: 00001).";

// The first quotation (lowest id) whose number contains the typed text, "%" and "_" taken
// literally. Its status is not looked at: a rejected quotation is imported like any other. One that
// already has a sales order is refused with its message.
export async function findQuotationForOrder(
  typed: string,
  executor: Executor = getDatabase(),
): Promise<{ refusal: string } | { quotation: QuotationForOrder }> {
  const text = (typed ?? "").trim();
  if (!text) return { refusal: NO_QUOTATION_FOUND };
  const [header] = await executor.select<Record<string, unknown> & { id: number; document_number: string; c_id: number | null }>(
    `SELECT q.*, ${HEADER_CLIENT_COLUMNS} FROM quotations q LEFT JOIN clients c ON c.id = q.client_id ` +
      `WHERE q.document_number ${likePatternSql} ORDER BY q.id ASC LIMIT 1`,
    [likePattern(text)],
  );
  if (!header) return { refusal: NO_QUOTATION_FOUND };
  if ((await firstOrderOf(header.id, executor)) !== null) {
    return { refusal: `Le devis ${header.document_number} a déjà un bon de commande associé.` };
  }
  const items = await executor.select<Record<string, unknown>>(
    "SELECT qi.*, p.name AS product_name FROM quotation_items qi JOIN products p ON p.id = qi.product_id " +
      "WHERE qi.quotation_id = ? ORDER BY qi.id ASC",
    [header.id],
  );
  return { quotation: { id: header.id, document_number: header.document_number, client: header, items } };
}

// The quotation's lines, one per article (quantities summed, prices averaged), by article name.
export function listQuotationLinesByArticle(quotationId: number, executor: Executor = getDatabase()): Promise<ArticleLineSum[]> {
  return selectLinesByArticle("quotation_items", quotationId, executor);
}
