// The records a statement's lines take their texts from, read in a fixed number of queries: one
// per kind of record, with an IN list of every distinct key of the period (split into slices that
// stay well below the engine's limit on bound values), never one lookup per line.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { clientDisplayNameOf } from "../../data/clientName";
import { listBankAccounts } from "../cash/bankAccounts";
import {
  bankAccountLabel,
  type ExpenseContext,
  type InstrumentContext,
  type ManualEntryTexts,
  type MovementContext,
  type RecetteContext,
  type ReglementContext,
  type StandaloneInstrumentContext,
  type TransferContext,
} from "./statementTexts";

export interface MovementContextKeys {
  reglementIds: (number | null | undefined)[];
  depenseIds: (number | null | undefined)[];
  transferIds: (number | null | undefined)[];
  recetteIds: (number | null | undefined)[];
  standaloneReferences: (string | null | undefined)[];
}

export const IN_LIST_SLICE = 1000;

function distinctIds(ids: (number | null | undefined)[]): number[] {
  return [...new Set(ids.filter((id): id is number => id !== null && id !== undefined))];
}

function distinctTexts(texts: (string | null | undefined)[]): string[] {
  return [...new Set(texts.filter((text): text is string => typeof text === "string" && text !== ""))];
}

// Runs `sql` (whose "(?)" placeholder becomes the IN list) once per slice of keys and answers every
// row, slices in key order; no key sends nothing.
async function selectIn<T>(executor: Executor, sql: string, keys: unknown[]): Promise<T[]> {
  const rows: T[] = [];
  for (let start = 0; start < keys.length; start += IN_LIST_SLICE) {
    const slice = keys.slice(start, start + IN_LIST_SLICE);
    rows.push(...(await executor.select<T>(sql.replace("(?)", `(${slice.map(() => "?").join(", ")})`), slice)));
  }
  return rows;
}

async function loadReglements(ids: number[], executor: Executor): Promise<Map<number, ReglementContext>> {
  const rows = await selectIn<{
    id: number;
    client_name_snapshot: string | null;
    societe: string | null;
    nom: string | null;
    invoice_doc: string | null;
    order_doc: string | null;
    type: string | null;
    reference: string | null;
  }>(
    executor,
    `SELECT r.id, r.client_name_snapshot, c.societe, c.nom, i.document_number AS invoice_doc, so.document_number AS order_doc,
            r.type, r.reference
     FROM reglements r
     LEFT JOIN invoices i ON i.id = r.invoice_id
     LEFT JOIN sales_orders so ON so.id = r.sales_order_id
     LEFT JOIN clients c ON c.id = r.client_id
     WHERE r.id IN (?)`,
    ids,
  );
  return new Map(
    rows.map((row) => [
      row.id,
      {
        id: row.id,
        client_display: (row.client_name_snapshot ?? "").trim() || clientDisplayNameOf(row.societe, row.nom),
        invoice_doc: row.invoice_doc,
        order_doc: row.order_doc,
        type: row.type ?? "reglement_facture",
        reference: row.reference,
      },
    ]),
  );
}

async function loadExpenses(ids: number[], executor: Executor): Promise<Map<number, ExpenseContext>> {
  const rows = await selectIn<ExpenseContext & { id: number }>(
    executor,
    `SELECT d.id, COALESCE(d.libelle, '') AS libelle, d.partie_prenante, d.type_depense, si.document_number AS si_doc,
            f.societe AS fournisseur_nom
     FROM depenses d
     LEFT JOIN supplier_invoices si ON si.id = d.supplier_invoice_id
     LEFT JOIN fournisseurs f ON f.id = si.fournisseur_id
     WHERE d.id IN (?)`,
    ids,
  );
  return new Map(rows.map(({ id, ...expense }) => [id, expense]));
}

async function loadTransfers(ids: number[], executor: Executor): Promise<Map<number, TransferContext>> {
  if (ids.length === 0) return new Map();
  const [rows, accounts] = await Promise.all([
    selectIn<{ id: number; transfer_type: string; from_bank_account_id: number | null; to_bank_account_id: number | null }>(
      executor,
      "SELECT id, transfer_type, from_bank_account_id, to_bank_account_id FROM treasury_transfers WHERE id IN (?)",
      ids,
    ),
    listBankAccounts(executor),
  ]);
  const byId = new Map(accounts.map((account) => [account.id, account]));
  const labelOf = (id: number | null) => bankAccountLabel(id === null ? null : byId.get(id));
  return new Map(
    rows.map(({ id, ...transfer }) => [
      id,
      { ...transfer, from_label: labelOf(transfer.from_bank_account_id), to_label: labelOf(transfer.to_bank_account_id) },
    ]),
  );
}

// The first instrument of each payment, by id.
async function loadPaymentInstruments(ids: number[], executor: Executor): Promise<Map<number, InstrumentContext>> {
  const rows = await selectIn<{ reglement_id: number; type: string; reference: string }>(
    executor,
    "SELECT reglement_id, type, COALESCE(reference, '') AS reference FROM portefeuille_items WHERE reglement_id IN (?) ORDER BY id ASC",
    ids,
  );
  const map = new Map<number, InstrumentContext>();
  for (const row of rows) if (!map.has(row.reglement_id)) map.set(row.reglement_id, { type: row.type, reference: row.reference });
  return map;
}

async function loadRecettes(ids: number[], executor: Executor): Promise<Map<number, RecetteContext>> {
  const rows = await selectIn<RecetteContext & { id: number }>(
    executor,
    `SELECT id, COALESCE(libelle, '') AS libelle, partie_versante, COALESCE(payment_method, '') AS payment_method, reference
     FROM recettes WHERE id IN (?)`,
    ids,
  );
  return new Map(rows.map(({ id, ...receipt }) => [id, receipt]));
}

// Instruments of no payment and no receipt, by reference; of one reference the newest wins. The
// slices are read in key order and each in id order, so the rule holds across slices too: one
// reference falls in one slice only.
async function loadStandaloneInstruments(references: string[], executor: Executor): Promise<Map<string, StandaloneInstrumentContext>> {
  const rows = await selectIn<{ reference: string; client_name: string | null; type: string }>(
    executor,
    `SELECT reference, client_name, type FROM portefeuille_items
     WHERE reglement_id IS NULL AND recette_id IS NULL AND reference IN (?) ORDER BY id ASC`,
    references,
  );
  return new Map(rows.map((row) => [row.reference, { client_name: row.client_name, type: row.type }]));
}

export async function loadMovementContext(keys: MovementContextKeys, executor: Executor = getDatabase()): Promise<MovementContext> {
  const reglementIds = distinctIds(keys.reglementIds);
  const [regMap, depMap, trMap, recMap, standaloneMap] = await Promise.all([
    loadReglements(reglementIds, executor),
    loadExpenses(distinctIds(keys.depenseIds), executor),
    loadTransfers(distinctIds(keys.transferIds), executor),
    loadRecettes(distinctIds(keys.recetteIds), executor),
    loadStandaloneInstruments(distinctTexts(keys.standaloneReferences), executor),
  ]);
  const portMap = await loadPaymentInstruments(reglementIds, executor);
  return { regMap, depMap, trMap, portMap, recMap, standaloneMap };
}

export async function loadManualEntryTexts(
  ids: (number | null | undefined)[],
  executor: Executor = getDatabase(),
): Promise<Map<number, ManualEntryTexts>> {
  const rows = await selectIn<{ id: number; partie: string; libelle: string }>(
    executor,
    "SELECT id, partie, libelle FROM manual_releve_entries WHERE id IN (?)",
    distinctIds(ids),
  );
  return new Map(rows.map(({ id, ...texts }) => [id, texts]));
}
