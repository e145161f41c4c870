// Client advances: money received before invoicing (on a sales order or on the client alone), the
// balance a client has paid in advance, and its application to invoices, oldest advance first,
// with one allocation row per advance drawn on. For every advance,
// amount_applied is the sum of its allocations; every write below changes both together.
import { clientDisplayNameOf } from "../../data/clientName";
import { computeInvoiceStatus, type InvoiceStatus } from "../../data/invoiceStatus";
import type { Executor } from "../../data/database";
import { toLocalIsoDate } from "../../data/dates";
import { normalizeDocumentNumber } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { amountLeft, amountOfMillimes, exceeds, millimesSql, positiveAmount, requirePositiveAmount, roundMoney, TOLERANCE_MILLIMES } from "../../data/money";
import { countsForInvoiceSql, paidOnInvoiceOf } from "./conditions";
import { bookIncomingPayment, destinationForMethod, requireTransferAccount, type IncomingPaymentMethod } from "./incomingPayments";
import { refreshInvoicePaidTotals, refuseAboveRestDue, refuseRaiseAboveRestDue } from "./invoicePayments";
import { optionalId, optionalText } from "../values";

export interface OpenAdvance {
  id: number;
  amount: number;
  amount_applied: number;
  date: string;
  payment_method: string;
  sales_order_id: number | null;
  order_number: string | null;
  remaining: number;
}

export interface AdvanceAllocationPlanItem {
  avanceId: number;
  take: number;
}

export interface InvoiceRemaining {
  total: number;
  paidOthers: number;
  reste: number;
}

export interface AdvanceApplicationInput {
  invoiceId: number;
  amount: number;
  date?: string | null;
  createdBy?: string | null;
}

export interface ApplyAdvanceResult {
  invoiceId: number;
  applicationReglementId: number;
  consumed: number;
  newPaidAmount: number;
  newReste: number;
  status: Exclude<InvoiceStatus, "cancelled">;
}

export interface AdvanceApplicationUpdate {
  applicationReglementId: number;
  amount: number;
  date?: string | null;
}

export interface AdvanceAllocationBatch {
  applicationReglementId: number;
  invoiceId: number;
  clientId: number;
  plan: AdvanceAllocationPlanItem[];
  date: string;
  createdBy: string | null;
}

const money = (amount: number) => Math.max(0, amount).toFixed(3);

// Books money received in advance. The amount is rounded and checked here, a transfer needs its
// account; the caller has checked the date and the other payment fields.
export async function recordClientAdvance(
  salesOrderId: number | null | undefined,
  clientId: number,
  amount: number,
  date: string,
  method: IncomingPaymentMethod,
  reference?: string | null,
  bank?: string | null,
  dueDate?: string | null,
  ccb?: string | null,
  destinationBankAccountId?: number | null,
  notes?: string | null,
  executor: Executor = getDatabase(),
): Promise<number> {
  const value = requirePositiveAmount(amount, "Le montant doit être positif.");
  const orderId = optionalId(salesOrderId);
  const bankAccountId = optionalId(destinationBankAccountId);
  requireTransferAccount(method, bankAccountId);
  return executor.transaction(async (tx) => {
    let orderNumber = "";
    if (orderId !== null) {
      const [order] = await tx.select<{ document_number: string | null }>(
        "SELECT document_number FROM sales_orders WHERE id = ?",
        [orderId],
      );
      orderNumber = order?.document_number ?? "";
    }
    const [client] = await tx.select<{ societe: string | null; nom: string | null }>(
      "SELECT societe, nom FROM clients WHERE id = ?",
      [clientId],
    );
    const clientName = clientDisplayNameOf(client?.societe, client?.nom);
    const destination = destinationForMethod(method);
    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, sales_order_id, type, amount, date, payment_method, reference, bank, ccb, due_date,
          bank_account_destination_id, destination, portefeuille_status, client_name_snapshot, invoice_suffix, notes)
       VALUES (?, ?, 'avance', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        clientId,
        orderId,
        value,
        date,
        method,
        optionalText(reference),
        optionalText(bank),
        optionalText(ccb),
        optionalText(dueDate),
        bankAccountId,
        destination,
        destination === "portefeuille" ? "en_portefeuille" : null,
        clientName,
        orderNumber ? normalizeDocumentNumber(orderNumber) : null,
        optionalText(notes),
      ],
    );
    const reglementId = inserted.lastInsertId;
    await bookIncomingPayment(
      {
        reglementId,
        source: "avance",
        method,
        date,
        amount: value,
        reference: optionalText(reference),
        bankAccountId,
        instrument: {
          reference: reference ?? "",
          clientName: clientName || "Client",
          dueDate: optionalText(dueDate) ?? date,
          bank: optionalText(bank),
          ccb: optionalText(ccb),
          invoiceId: null,
          invoiceNumber: orderNumber || "Avance",
        },
      },
      tx,
    );
    return reglementId;
  });
}

export function listSalesOrderAdvances(orderId: number, executor: Executor = getDatabase()): Promise<Record<string, unknown>[]> {
  return executor.select("SELECT * FROM reglements WHERE type = 'avance' AND sales_order_id = ? ORDER BY date ASC, id ASC", [
    orderId,
  ]);
}

// An advance's remainder as shown: its shown amount less its shown applied amount, in millimes.
const ADVANCE_REMAINDER_MILLIMES = `(${millimesSql("r.amount")} - ${millimesSql("COALESCE(r.amount_applied, 0)")})`;
const OPEN_ADVANCE_CONDITION = `r.client_id = ? AND r.type = 'avance' AND ${countsForInvoiceSql}
  AND ${ADVANCE_REMAINDER_MILLIMES} > ${TOLERANCE_MILLIMES}`;

// The sum of the open advances' remainders as `listOpenAdvances` gives them, so that the whole of
// it can be applied.
export async function getAvailableAdvanceBalance(clientId: number, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ total: number | null }>(
    `SELECT SUM(${ADVANCE_REMAINDER_MILLIMES}) AS total FROM reglements r WHERE ${OPEN_ADVANCE_CONDITION}`,
    [clientId],
  );
  return amountOfMillimes(row?.total);
}

// The client's open advances in the order they are consumed: date, then id.
export async function listOpenAdvances(clientId: number, executor: Executor = getDatabase()): Promise<OpenAdvance[]> {
  const rows = await executor.select<Omit<OpenAdvance, "remaining">>(
    `SELECT r.id, r.amount, COALESCE(r.amount_applied, 0) AS amount_applied, r.date, r.payment_method,
            r.sales_order_id, so.document_number AS order_number
     FROM reglements r LEFT JOIN sales_orders so ON so.id = r.sales_order_id
     WHERE ${OPEN_ADVANCE_CONDITION}
     ORDER BY r.date ASC, r.id ASC`,
    [clientId],
  );
  return rows.map((row) => ({ ...row, remaining: amountLeft(row.amount, row.amount_applied) }));
}

export async function countAdvanceAllocations(advanceId: number, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ n: number }>(
    "SELECT COUNT(*) AS n FROM avance_allocations WHERE avance_reglement_id = ?",
    [advanceId],
  );
  return row?.n ?? 0;
}

export function isAdvanceApplication(row: { type?: string | null; payment_method?: string | null }): boolean {
  return row.type === "reglement_facture" && row.payment_method === "avance";
}

// What is left to pay on an invoice, optionally leaving one payment out of the paid part.
export async function getInvoiceRemaining(
  invoiceId: number,
  excludeReglementId?: number | null,
  executor: Executor = getDatabase(),
): Promise<InvoiceRemaining> {
  const [invoice] = await executor.select<{ total_amount: number | null }>(
    "SELECT total_amount FROM invoices WHERE id = ?",
    [invoiceId],
  );
  if (!invoice) throw new Error("Facture client introuvable.");
  const [paid] = await executor.select<{ total: number | null }>(
    `SELECT COALESCE(SUM(amount), 0) AS total FROM reglements WHERE invoice_id = ? AND ${paidOnInvoiceOf()} AND id != ?`,
    [invoiceId, excludeReglementId ?? -1],
  );
  const total = roundMoney(invoice.total_amount);
  const paidOthers = roundMoney(paid?.total ?? 0);
  return { total, paidOthers, reste: amountLeft(total, paidOthers) };
}

// First in, first out: each advance in list order gives at most its remainder.
export function planAdvanceAllocation(advances: OpenAdvance[], amount: number): AdvanceAllocationPlanItem[] {
  let left = roundMoney(amount);
  const plan: AdvanceAllocationPlanItem[] = [];
  for (const advance of advances) {
    if (!exceeds(left, 0)) break;
    const take = roundMoney(Math.min(left, advance.remaining));
    if (take > 0) {
      plan.push({ avanceId: advance.id, take });
      left = roundMoney(left - take);
    }
  }
  if (exceeds(left, 0)) throw new Error("Solde d'avance insuffisant pour cette application.");
  return plan;
}

// Moves an advance's amount_applied by `delta`, never below 0.
async function shiftAmountApplied(advanceId: number, delta: number, executor: Executor): Promise<void> {
  const [row] = await executor.select<{ applied: number | null }>(
    "SELECT COALESCE(amount_applied, 0) AS applied FROM reglements WHERE id = ?",
    [advanceId],
  );
  if (!row) return;
  const applied = Math.max(0, roundMoney((row.applied ?? 0) + delta));
  await executor.execute("UPDATE reglements SET amount_applied = ? WHERE id = ?", [applied, advanceId]);
}

export async function insertAdvanceAllocations(batch: AdvanceAllocationBatch, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    for (const item of batch.plan) {
      await tx.execute(
        `INSERT INTO avance_allocations
           (avance_reglement_id, application_reglement_id, invoice_id, client_id, amount, date, created_by)
         VALUES (?, ?, ?, ?, ?, ?, ?)`,
        [item.avanceId, batch.applicationReglementId, batch.invoiceId, batch.clientId, item.take, batch.date, batch.createdBy],
      );
      await shiftAmountApplied(item.avanceId, item.take, tx);
    }
  });
}

// Gives every advance an application drew on its amount back, then drops the allocations.
export async function undoAdvanceAllocations(applicationReglementId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const allocations = await tx.select<{ avance_reglement_id: number; amount: number }>(
      "SELECT avance_reglement_id, amount FROM avance_allocations WHERE application_reglement_id = ? ORDER BY id",
      [applicationReglementId],
    );
    for (const allocation of allocations) {
      await shiftAmountApplied(allocation.avance_reglement_id, -allocation.amount, tx);
    }
    await tx.execute("DELETE FROM avance_allocations WHERE application_reglement_id = ?", [applicationReglementId]);
  });
}

// Applies advance money of the invoice's client to the invoice. The checks read inside the same
// transaction as the writes, so one advance balance can never be spent twice.
export async function applyAdvanceToInvoice(
  input: AdvanceApplicationInput,
  executor: Executor = getDatabase(),
): Promise<ApplyAdvanceResult> {
  const amount = positiveAmount(input.amount);
  if (amount === null) throw new Error("Le montant d'avance à appliquer doit être positif.");
  return executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{
      client_id: number | null;
      document_number: string | null;
      societe: string | null;
      nom: string | null;
    }>(
      `SELECT i.client_id, i.document_number, c.societe, c.nom
       FROM invoices i LEFT JOIN clients c ON c.id = i.client_id WHERE i.id = ?`,
      [input.invoiceId],
    );
    if (!invoice) throw new Error("Facture client introuvable.");
    if (invoice.client_id === null || invoice.client_id === undefined) {
      throw new Error("Facture sans client : application d'avance impossible.");
    }
    const clientId = invoice.client_id;
    const { reste } = await getInvoiceRemaining(input.invoiceId, null, tx);
    if (!exceeds(reste, 0)) throw new Error("Cette facture est déjà soldée.");
    refuseAboveRestDue(amount, reste);
    const available = await getAvailableAdvanceBalance(clientId, tx);
    if (exceeds(amount, available)) {
      throw new Error(`Montant trop élevé : avance disponible ${money(available)} TND.`);
    }
    const plan = planAdvanceAllocation(await listOpenAdvances(clientId, tx), amount);
    const date = (input.date ?? "").trim() || toLocalIsoDate();
    const createdBy = (input.createdBy ?? "").trim() || null;

    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, invoice_id, type, amount, date, payment_method, destination, client_name_snapshot, invoice_suffix, notes)
       VALUES (?, ?, 'reglement_facture', ?, ?, 'avance', NULL, ?, ?, 'Application avance client')`,
      [
        clientId,
        input.invoiceId,
        amount,
        date,
        clientDisplayNameOf(invoice.societe, invoice.nom),
        normalizeDocumentNumber(invoice.document_number),
      ],
    );
    if (inserted.rowsAffected === 0) throw new Error("Impossible d'enregistrer le règlement d'avance.");
    const applicationReglementId = inserted.lastInsertId;
    await insertAdvanceAllocations(
      { applicationReglementId, invoiceId: input.invoiceId, clientId, plan, date, createdBy },
      tx,
    );
    await refreshInvoicePaidTotals(input.invoiceId, tx);

    const after = await getInvoiceRemaining(input.invoiceId, applicationReglementId, tx);
    const newPaidAmount = roundMoney(after.paidOthers + amount);
    return {
      invoiceId: input.invoiceId,
      applicationReglementId,
      consumed: amount,
      newPaidAmount,
      newReste: roundMoney(after.total - newPaidAmount),
      // Without a stored status the rule never answers "cancelled".
      status: computeInvoiceStatus(after.total, newPaidAmount, null) as ApplyAdvanceResult["status"],
    };
  });
}

// Changes the amount or date of an application and plans its allocations afresh, oldest advance
// first. Undo and re-plan run in one transaction: a plan that falls short leaves the application
// with its old amount and its old allocations.
export async function updateAdvanceApplication(
  update: AdvanceApplicationUpdate,
  executor: Executor = getDatabase(),
): Promise<void> {
  const amount = positiveAmount(update.amount);
  if (amount === null) throw new Error("Le montant doit être positif.");
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{
      id: number;
      client_id: number;
      invoice_id: number | null;
      type: string;
      payment_method: string;
      date: string | null;
      amount: number;
    }>("SELECT id, client_id, invoice_id, type, payment_method, date, amount FROM reglements WHERE id = ?", [
      update.applicationReglementId,
    ]);
    if (!row) throw new Error("Règlement introuvable.");
    if (!isAdvanceApplication(row)) throw new Error("Ce règlement n'est pas une application d'avance.");
    if (row.invoice_id === null || row.invoice_id === undefined) throw new Error("Application d'avance sans facture liée.");
    const invoiceId = row.invoice_id;

    const [own] = await tx.select<{ total: number | null }>(
      "SELECT COALESCE(SUM(amount), 0) AS total FROM avance_allocations WHERE application_reglement_id = ?",
      [row.id],
    );
    const cap = roundMoney((await getAvailableAdvanceBalance(row.client_id, tx)) + (own?.total ?? 0));
    if (exceeds(amount, cap)) throw new Error(`Montant trop élevé : avance disponible ${money(cap)} TND.`);
    const { reste } = await getInvoiceRemaining(invoiceId, row.id, tx);
    refuseRaiseAboveRestDue(amount, roundMoney(row.amount), reste);
    const date = (update.date ?? "").trim() || (row.date ?? "").trim() || toLocalIsoDate();

    await undoAdvanceAllocations(row.id, tx);
    const plan = planAdvanceAllocation(await listOpenAdvances(row.client_id, tx), amount);
    await insertAdvanceAllocations(
      { applicationReglementId: row.id, invoiceId, clientId: row.client_id, plan, date, createdBy: null },
      tx,
    );
    await tx.execute("UPDATE reglements SET amount = ?, date = ? WHERE id = ?", [amount, date, row.id]);
    await refreshInvoicePaidTotals(invoiceId, tx);
  });
}

// Removes one application row with what hangs on it: its allocations (each advance drawn on gets
// its amount back) and any movement booked under it.
async function removeApplication(applicationReglementId: number, tx: Executor): Promise<void> {
  await undoAdvanceAllocations(applicationReglementId, tx);
  await tx.execute("DELETE FROM caisse_movements WHERE reglement_id = ?", [applicationReglementId]);
  await tx.execute("DELETE FROM bank_account_movements WHERE reglement_id = ?", [applicationReglementId]);
  await tx.execute("DELETE FROM reglements WHERE id = ?", [applicationReglementId]);
}

// Only an application of an advance is removed here: any other payment is refused.
export async function deleteAdvanceApplication(applicationReglementId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{ type: string; payment_method: string; invoice_id: number | null }>(
      "SELECT type, payment_method, invoice_id FROM reglements WHERE id = ?",
      [applicationReglementId],
    );
    if (!row) throw new Error("Règlement introuvable.");
    if (!isAdvanceApplication(row)) throw new Error("Ce règlement n'est pas une application d'avance.");
    await removeApplication(applicationReglementId, tx);
    if (row.invoice_id !== null && row.invoice_id !== undefined) await refreshInvoicePaidTotals(row.invoice_id, tx);
  });
}

// Removes every advance application of an invoice that is being deleted; its paid totals are not
// refreshed, since the invoice goes.
export async function deleteInvoiceAdvanceApplications(invoiceId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const applications = await tx.select<{ id: number }>(
      `SELECT DISTINCT id FROM reglements
       WHERE invoice_id = ? AND type = 'reglement_facture' AND payment_method = 'avance' ORDER BY id`,
      [invoiceId],
    );
    for (const application of applications) await removeApplication(application.id, tx);
    // Allocations left behind by an application that no longer exists still raise their advance's
    // amount_applied: give it back too, so the advance reopens with the invoice gone.
    const leftovers = await tx.select<{ avance_reglement_id: number; amount: number }>(
      "SELECT avance_reglement_id, amount FROM avance_allocations WHERE invoice_id = ? ORDER BY id",
      [invoiceId],
    );
    for (const allocation of leftovers) await shiftAmountApplied(allocation.avance_reglement_id, -allocation.amount, tx);
    await tx.execute("DELETE FROM avance_allocations WHERE invoice_id = ?", [invoiceId]);
  });
}
