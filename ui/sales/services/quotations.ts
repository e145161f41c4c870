// Quotations (DEV-NNNNN): storing and rewriting them, finding one by a typed number and turning one
// into a sales order.
import type { Executor } from "../../data/database";
import { clientDisplayNameSql } from "./clientName";
import { releaseSalesDocumentNumber } from "../../data/counters";
import { toLocalIsoDate } from "../../data/dates";
import { documentNumberMatches } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import {
  HEADER_CLIENT_COLUMNS,
  insertPricedLines,
  pricedLineOf,
  selectLinesWithNames,
  type PricedLine,
  type PricedLineInput,
} from "./documentLines";
import { generateDocumentNumber } from "./salesNumbers";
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

// The editor has drawn the number and computed the total; nothing is checked here.
export async function createQuotation(input: QuotationInput, executor: Executor = getDatabase()): Promise<number> {
  const lines = input.items.map((item) => pricedLineOf(item, 19));
  return executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      "INSERT INTO quotations (document_number, client_id, date, status, total_amount, notes) VALUES (?, ?, ?, ?, ?, ?)",
      [input.document_number, input.client_id, input.date, input.status, roundMoney(input.total_amount), input.notes || ""],
    );
    await insertPricedLines("quotation_items", inserted.lastInsertId, lines, tx);
    return inserted.lastInsertId;
  });
}

export function listQuotations(executor: Executor = getDatabase()): Promise<Record<string, unknown>[]> {
  return executor.select(
    `SELECT q.*, ${clientDisplayNameSql} AS client_name FROM quotations q LEFT JOIN clients c ON c.id = q.client_id ` +
      "ORDER BY q.created_at DESC, q.id DESC",
  );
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

export async function convertQuotationToSalesOrder(quotationId: number, executor: Executor = getDatabase()): Promise<number> {
  const [quotation] = await executor.select<{ client_id: unknown; status: string; total_amount: number; notes: string | null }>(
    "SELECT client_id, status, total_amount, notes FROM quotations WHERE id = ?",
    [quotationId],
  );
  if (!quotation) throw new Error("Devis introuvable");
  if (quotation.status === "rejected") throw new Error("Impossible de convertir un devis rejeté.");
  const clientId = quotation.client_id;
  if (clientId === null || clientId === "" || !Number.isFinite(Number(clientId))) {
    throw new Error("Devis invalide : client_id manquant.");
  }
  const existing = await executor.select("SELECT id FROM sales_orders WHERE quotation_id = ? LIMIT 1", [quotationId]);
  if (existing.length > 0) {
    throw new Error("Ce devis a déjà un bon de commande associé. Impossible de convertir une seconde fois.");
  }
  const lines = await executor.select<QuotationLineRow>(
    "SELECT qi.product_id, qi.quantity, qi.unit_price, qi.tva_rate, COALESCE(qi.remise, 0) AS remise, qi.total, " +
      "p.id AS product_exists FROM quotation_items qi LEFT JOIN products p ON p.id = qi.product_id " +
      "WHERE qi.quotation_id = ? ORDER BY qi.id ASC",
    [quotationId],
  );
  if (lines.length === 0) {
    throw new Error("Ce devis ne contient aucune ligne article : ajoutez des produits avant conversion.");
  }
  const orphan = lines.find((line) => line.product_exists === null);
  if (orphan) throw new Error(`Ligne devis invalide : produit id ${orphan.product_id} introuvable (supprimé ou corrompu).`);

  const number = await generateDocumentNumber("BC", executor);
  return executor.transaction(async (tx) => {
    const taken = await tx.select("SELECT id FROM sales_orders WHERE document_number = ?", [number]);
    if (taken.length > 0) {
      throw new Error(`Un bon de commande (${number}) existe déjà. Conversion impossible pour éviter un doublon de numéro.`);
    }
    const inserted = await tx.execute(
      "INSERT INTO sales_orders (document_number, client_id, quotation_id, date, status, total_amount, notes) " +
        "VALUES (?, ?, ?, ?, 'pending', ?, ?)",
      [number, Number(clientId), quotationId, toLocalIsoDate(), quotation.total_amount, quotation.notes || ""],
    );
    await insertPricedLines("sales_order_items", inserted.lastInsertId, lines, tx);
    await tx.execute("UPDATE quotations SET status = 'accepted' WHERE id = ?", [quotationId]);
    return inserted.lastInsertId;
  });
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

export async function ensureSalesOrderForQuotation(quotationId: number, executor: Executor = getDatabase()): Promise<number> {
  const [order] = await executor.select<{ id: number }>(
    "SELECT id FROM sales_orders WHERE quotation_id = ? ORDER BY id ASC LIMIT 1",
    [quotationId],
  );
  return order ? order.id : convertQuotationToSalesOrder(quotationId, executor);
}
