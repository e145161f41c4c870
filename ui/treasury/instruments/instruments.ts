// The portfolio of cheques and bills of exchange: the lifecycle of an instrument with every
// transition's guard and bookings, outgoing instruments, the settlement or write-off of unpaid
// ones, and the lists behind the portfolio screens.
//
// Each transition reads the instrument and checks its guards inside one transaction, then writes
// the instrument with its expected status in the UPDATE's condition: when no row changed, another
// action got there first and the transition is refused, so a double click cannot book twice.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { allOf, containsText, listSource, type ListSource, type SqlCondition } from "../../data/listQuery";
import { millimesSql } from "../../data/money";
import type { portefeuille_items } from "../../data/records";
import { insertBankMovement, insertCaisseMovement } from "../cash/movements";
import { bookIncomingPayment, destinationForMethod, requireTransferAccount } from "../payments/incomingPayments";
import { getInvoiceRemaining } from "../payments/advances";
import { refreshInvoicePaidTotals, refuseAboveRestDue } from "../payments/invoicePayments";
import { optionalId, optionalText } from "../values";

export type InstrumentStatus = "en_portefeuille" | "en_banque" | "encaisse" | "impaye" | "apure" | "perte";
export type InstrumentType = "check" | "traite";
export type ResolvedInstrumentKind = "all" | "apurement" | "perte";

export const instrumentStatusLabels: Record<InstrumentStatus, string> = {
  en_portefeuille: "En portefeuille",
  en_banque: "En banque",
  encaisse: "Encaissé",
  impaye: "Impayé",
  apure: "Apuré",
  perte: "Perte",
};

// The portfolio columns a list shows, with the deposit account's name.
type InstrumentListColumns =
  | "id"
  | "reglement_id"
  | "depense_id"
  | "recette_id"
  | "reference"
  | "client_name"
  | "amount"
  | "payment_date"
  | "due_date"
  | "bank"
  | "ccb"
  | "invoice_number"
  | "status"
  | "bank_account_id";

export interface InstrumentListRow extends Pick<portefeuille_items, InstrumentListColumns> {
  origin: string | null;
  type: InstrumentType;
  deposit_account_name: string | null;
}

export type ResolvedInstrumentRow = Omit<InstrumentListRow, "recette_id"> &
  Pick<portefeuille_items, "resolution_type" | "resolved_at">;

export interface OutgoingInstrumentInput {
  depense_id: number | null;
  type: InstrumentType;
  reference: string;
  display_label: string;
  amount: number;
  payment_date: string;
  due_date: string;
  bank: string | null;
  ccb: string | null;
  invoice_number?: string | null;
  bank_account_id: number;
}

export interface UnpaidSettlementRequest {
  date: string;
  paymentMethod: "cash" | "check" | "transfer" | "traite";
  reference?: string | null;
  bank?: string | null;
  dueDate?: string | null;
  ccb?: string | null;
  bankAccountDestinationId?: number | null;
}

export interface ResolvedInstrumentFilter {
  dateFrom?: string | null;
  dateTo?: string | null;
  resolutionKind?: ResolvedInstrumentKind;
}

export interface InstrumentHistoryFilter {
  dateFrom?: string | null;
  dateTo?: string | null;
  client?: string | null;
  type?: InstrumentType | "all";
}

const LIST_COLUMNS = `p.id, p.reglement_id, p.depense_id, p.recette_id, p.origin, p.type, p.reference, p.client_name,
  p.amount, p.payment_date, p.due_date, p.bank, p.ccb, p.invoice_number, p.status, p.bank_account_id,
  ba.account_name AS deposit_account_name`;
const LIST_FROM = "FROM portefeuille_items p LEFT JOIN bank_accounts ba ON ba.id = p.bank_account_id";

export async function getInstrument(id: number, executor: Executor = getDatabase()): Promise<InstrumentListRow | null> {
  const [row] = await executor.select<InstrumentListRow>(`SELECT ${LIST_COLUMNS} ${LIST_FROM} WHERE p.id = ?`, [id]);
  return row ?? null;
}

// The lists of the portfolio screens, read in windows. A day range over a column of a list's
// select: each bound, trimmed, only when given.
function periodCondition(day: string, dateFrom?: string | null, dateTo?: string | null): SqlCondition | null {
  const from = (dateFrom ?? "").trim();
  const to = (dateTo ?? "").trim();
  return allOf(from ? { sql: `${day} >= date(?)`, params: [from] } : null, to ? { sql: `${day} <= date(?)`, params: [to] } : null);
}

// The columns of the portfolio tables whose values differ in width.
const INSTRUMENT_WIDTHS = ["length(reference)", "length(client_name)", "ABS(amount)", "length(bank)", "length(ccb)", "length(invoice_number)"];

// A listed row without the columns its list filters and orders on alone.
function withoutListedKeys<R>({ listed_day: _day, listed_order: _order, ...row }: Record<string, unknown>): R {
  return row as R;
}

// The instruments of one status, and of one deposit account when given (not null): nearest due
// date first; for one due date the newest instrument first.
export function listInstrumentsByStatus(
  status: InstrumentStatus,
  bankAccountId?: number | null,
  executor: Executor = getDatabase(),
): ListSource<InstrumentListRow> {
  return listSource<InstrumentListRow>(
    {
      select: `SELECT ${LIST_COLUMNS} ${LIST_FROM}`,
      where: allOf(
        { sql: "status = ?", params: [status] },
        bankAccountId !== undefined && bankAccountId !== null ? { sql: "bank_account_id = ?", params: [bankAccountId] } : null,
      ),
      order: "due_date ASC, id DESC",
      widths: INSTRUMENT_WIDTHS,
    },
    executor,
  );
}

const RESOLUTION_KINDS: Record<ResolvedInstrumentKind, SqlCondition | null> = {
  all: null,
  apurement: { sql: "(status = 'apure' OR resolution_type = 'apurement')", params: [] },
  perte: { sql: "status = 'perte'", params: [] },
};

// The settled and written-off instruments, by the day of their resolution (their payment date
// when none is recorded) and kind; the latest resolved first, then the newest instrument.
export function listResolvedInstruments(filter: ResolvedInstrumentFilter = {}, executor: Executor = getDatabase()): ListSource<ResolvedInstrumentRow> {
  return listSource<ResolvedInstrumentRow>(
    {
      select: `SELECT p.id, p.reglement_id, p.depense_id, p.origin, p.type, p.reference, p.client_name, p.amount, p.payment_date,
            p.due_date, p.bank, p.ccb, p.invoice_number, p.status, p.bank_account_id,
            ba.account_name AS deposit_account_name, p.resolution_type, p.resolved_at, COALESCE(p.resolved_at, p.payment_date) AS listed_order
          ${LIST_FROM}
          WHERE p.status IN ('apure', 'perte')`,
      where: allOf(periodCondition("date(listed_order)", filter.dateFrom, filter.dateTo), RESOLUTION_KINDS[filter.resolutionKind ?? "all"]),
      order: "listed_order DESC, id DESC",
      widths: INSTRUMENT_WIDTHS,
      row: withoutListedKeys,
    },
    executor,
  );
}

// Every incoming instrument, whatever its status. Its day is the payment date, else the due date,
// else the local day it was created.
const INSTRUMENT_DAY = `CASE WHEN COALESCE(p.payment_date, '') != '' THEN date(p.payment_date)
  WHEN COALESCE(p.due_date, '') != '' THEN date(p.due_date) ELSE date(p.created_at, 'localtime') END`;

/** The history's total: the amounts of every instrument its filter keeps. */
export interface InstrumentHistoryFigures {
  total: number;
}

// The portfolio's history: by the instrument's day, the client's name containing the trimmed text
// (both lower-cased as the page lower-cases), and the type; the latest payment date (else due
// date) first, then the newest instrument.
export function listInstrumentHistory(
  filter: InstrumentHistoryFilter = {},
  executor: Executor = getDatabase(),
): ListSource<InstrumentListRow, InstrumentHistoryFigures> {
  return listSource<InstrumentListRow, InstrumentHistoryFigures>(
    {
      select: `SELECT ${LIST_COLUMNS}, ${INSTRUMENT_DAY} AS listed_day, COALESCE(NULLIF(p.payment_date, ''), p.due_date) AS listed_order
          ${LIST_FROM}
          WHERE (p.origin IS NULL OR p.origin != 'depense')`,
      where: allOf(
        periodCondition("listed_day", filter.dateFrom, filter.dateTo),
        containsText(["client_name"], (filter.client ?? "").trim()),
        filter.type === "check" || filter.type === "traite" ? { sql: "type = ?", params: [filter.type] } : null,
      ),
      order: "listed_order DESC, id DESC",
      widths: INSTRUMENT_WIDTHS,
      figures: {
        columns: `SUM(${millimesSql("COALESCE(amount, 0)")}) AS total`,
        read: (row) => ({ total: (Number(row.total) || 0) / 1000 }),
      },
      row: withoutListedKeys,
    },
    executor,
  );
}

// An outgoing cheque or bill drawn on one of the company's accounts. It moves no money now: the
// bank debit is written when the instrument is cleared.
export async function createOutgoingInstrument(input: OutgoingInstrumentInput, executor: Executor = getDatabase()): Promise<number> {
  const result = await executor.execute(
    `INSERT INTO portefeuille_items
       (reglement_id, depense_id, origin, type, reference, client_name, amount, payment_date, due_date, bank, ccb,
        invoice_number, bank_account_id, status)
     VALUES (NULL, ?, 'depense', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'en_banque')`,
    [
      input.depense_id,
      input.type,
      input.reference,
      input.display_label,
      input.amount,
      input.payment_date,
      input.due_date,
      input.bank,
      input.ccb,
      input.invoice_number ?? null,
      input.bank_account_id,
    ],
  );
  return result.lastInsertId;
}

// The instrument for a transition; missing is refused.
async function requireInstrument(id: number, executor: Executor): Promise<InstrumentListRow> {
  const instrument = await getInstrument(id, executor);
  if (!instrument) throw new Error("Instrument introuvable.");
  return instrument;
}

// Writes the instrument only while it still has status `from`; a row already moved on refuses
// with the transition's own guard message.
async function moveStatus(
  id: number,
  from: InstrumentStatus,
  setSql: string,
  setParams: unknown[],
  refusal: string,
  executor: Executor,
): Promise<void> {
  const result = await executor.execute(`UPDATE portefeuille_items SET ${setSql} WHERE id = ? AND status = ?`, [
    ...setParams,
    id,
    from,
  ]);
  if (result.rowsAffected === 0) throw new Error(refusal);
}

const DEPOSIT_REFUSAL = "Seuls les instruments en portefeuille peuvent être envoyés en banque.";
const CASH_IN_REFUSAL = "Seuls les instruments en portefeuille peuvent être encaissés en caisse.";
const CLEARING_REFUSAL = "Seuls les instruments en banque peuvent être marqués encaissés.";
const UNPAID_REFUSAL = "Action réservée aux instruments en banque.";
const LOSS_REFUSAL = "Seuls les instruments au statut impayé peuvent être marqués en perte.";
const SETTLEMENT_REFUSAL = "Seuls les instruments au statut impayé peuvent être apurés.";

export async function depositInstrumentToBank(id: number, bankAccountId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const instrument = await requireInstrument(id, tx);
    if (instrument.status !== "en_portefeuille") throw new Error(DEPOSIT_REFUSAL);
    await moveStatus(id, "en_portefeuille", "status = 'en_banque', bank_account_id = ?", [bankAccountId], DEPOSIT_REFUSAL, tx);
  });
}

export async function cashInstrumentAtCaisse(id: number, date: string, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const instrument = await requireInstrument(id, tx);
    if (instrument.status !== "en_portefeuille") throw new Error(CASH_IN_REFUSAL);
    await moveStatus(id, "en_portefeuille", "status = 'encaisse'", [], CASH_IN_REFUSAL, tx);
    await insertCaisseMovement(
      {
        date,
        amount: instrument.amount,
        movement_type: "credit",
        source: "instrument_encaisse",
        reglement_id: instrument.reglement_id,
        recette_id: instrument.recette_id,
        reference: instrument.reference,
        portefeuille_item_id: instrument.id,
      },
      tx,
    );
  });
}

// Clearing on the deposit account: an incoming instrument credits it, an outgoing one debits it.
export async function markInstrumentCleared(id: number, valueDate: string, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const instrument = await requireInstrument(id, tx);
    if (instrument.status !== "en_banque") throw new Error(CLEARING_REFUSAL);
    if (instrument.bank_account_id === null || instrument.bank_account_id === undefined) {
      throw new Error("Compte bancaire de dépôt manquant.");
    }
    await moveStatus(id, "en_banque", "status = 'encaisse'", [], CLEARING_REFUSAL, tx);
    const booking = { date: valueDate, amount: instrument.amount, reference: instrument.reference, portefeuille_item_id: id };
    if (instrument.origin === "depense") {
      await insertBankMovement(
        instrument.bank_account_id,
        { ...booking, movement_type: "debit", source: "depense", depense_id: instrument.depense_id },
        tx,
      );
    } else {
      await insertBankMovement(
        instrument.bank_account_id,
        {
          ...booking,
          movement_type: "credit",
          source: "instrument_encaisse",
          reglement_id: instrument.reglement_id,
          recette_id: instrument.recette_id,
        },
        tx,
      );
    }
  });
}

// The payment stops counting for its invoice, whose paid total and status follow.
export async function markReglementNotCounting(reglementId: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    await tx.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE id = ?", [reglementId]);
    const [row] = await tx.select<{ invoice_id: number | null }>("SELECT invoice_id FROM reglements WHERE id = ?", [reglementId]);
    if (row?.invoice_id !== null && row?.invoice_id !== undefined) await refreshInvoicePaidTotals(row.invoice_id, tx);
  });
}

// Returned unpaid by the bank. Nothing had been credited yet, so no movement is written.
export async function markInstrumentUnpaid(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const instrument = await requireInstrument(id, tx);
    if (instrument.status !== "en_banque") throw new Error(UNPAID_REFUSAL);
    if (instrument.origin === "depense") {
      throw new Error("L'action 'Impayé' n'est pas disponible pour les instruments sortants (chèques/traites émis).");
    }
    await moveStatus(id, "en_banque", "status = 'impaye'", [], UNPAID_REFUSAL, tx);
    if (instrument.reglement_id !== null && instrument.reglement_id !== undefined) {
      await markReglementNotCounting(instrument.reglement_id, tx);
    }
  });
}

export async function markInstrumentLost(id: number, date: string, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const instrument = await requireInstrument(id, tx);
    if (instrument.status !== "impaye") throw new Error(LOSS_REFUSAL);
    await moveStatus(id, "impaye", "status = 'perte', resolution_type = 'perte', resolved_at = ?", [date], LOSS_REFUSAL, tx);
    if (instrument.reglement_id !== null && instrument.reglement_id !== undefined) {
      await markReglementNotCounting(instrument.reglement_id, tx);
    }
  });
}

// Settles the whole amount of an unpaid instrument by a new payment, which takes the bounced
// payment's place on the invoice. Only an instrument that came with a payment can be settled.
export async function settleUnpaidInstrument(
  id: number,
  request: UnpaidSettlementRequest,
  executor: Executor = getDatabase(),
): Promise<void> {
  await executor.transaction(async (tx) => {
    const [unpaid] = await tx.select<{
      id: number;
      reglement_id: number | null;
      reference: string | null;
      client_name: string;
      amount: number;
      due_date: string | null;
      bank: string | null;
      ccb: string | null;
      invoice_id: number | null;
      invoice_number: string | null;
      status: string;
    }>(
      `SELECT id, reglement_id, reference, client_name, amount, due_date, bank, ccb, invoice_id, invoice_number, status
       FROM portefeuille_items WHERE id = ?`,
      [id],
    );
    if (!unpaid) throw new Error("Instrument introuvable.");
    if (unpaid.status !== "impaye") throw new Error(SETTLEMENT_REFUSAL);
    if (!request.date) throw new Error("La date d'apurement est obligatoire.");
    const method = request.paymentMethod;
    const accountId = optionalId(request.bankAccountDestinationId);
    requireTransferAccount(method, accountId);
    const isInstrument = method === "check" || method === "traite";
    if (isInstrument && (!(request.reference ?? "").trim() || !request.dueDate)) {
      throw new Error("Référence et échéance sont obligatoires pour un chèque/traite.");
    }

    // The settlement pays the bounced payment's invoice again: never beyond what is left to pay on it
    // now (another payment may have been taken meanwhile).
    const [paid] = await tx.select<{ invoice_id: number | null }>(
      "SELECT r.invoice_id FROM reglements r JOIN invoices f ON f.id = r.invoice_id WHERE r.id = ?",
      [unpaid.reglement_id],
    );
    if (paid?.invoice_id) refuseAboveRestDue(unpaid.amount, (await getInvoiceRemaining(paid.invoice_id, null, tx)).reste);

    const destination = destinationForMethod(method);
    const reference = (request.reference ?? "").trim() || (unpaid.reference ?? "") || `AP-${unpaid.id}`;
    const bank = optionalText(request.bank) ?? optionalText(unpaid.bank);
    const ccb = optionalText(request.ccb) ?? optionalText(unpaid.ccb);
    const dueDate = optionalText(request.dueDate) ?? optionalText(unpaid.due_date) ?? request.date;

    // A copy driven by the bounced payment: without one, nothing is inserted.
    const inserted = await tx.execute(
      `INSERT INTO reglements
         (client_id, invoice_id, invoice_suffix, type, amount, date, payment_method, reference, bank, ccb, due_date,
          bank_account_destination_id, destination, portefeuille_status, client_name_snapshot, counts_for_invoice)
       SELECT r.client_id, r.invoice_id, r.invoice_suffix, 'reglement_impaye', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1
       FROM reglements r WHERE r.id = ?`,
      [
        unpaid.amount,
        request.date,
        method,
        reference,
        bank,
        ccb,
        dueDate,
        accountId,
        destination,
        destination === "portefeuille" ? "en_portefeuille" : null,
        unpaid.client_name,
        unpaid.reglement_id,
      ],
    );
    if (inserted.rowsAffected === 0) throw new Error("Impossible de créer l'opération d'apurement.");
    const settlementId = inserted.lastInsertId;

    await bookIncomingPayment(
      {
        reglementId: settlementId,
        source: "reglement_impaye",
        method,
        date: request.date,
        amount: unpaid.amount,
        reference,
        bankAccountId: accountId,
        instrument: {
          reference,
          clientName: unpaid.client_name,
          dueDate,
          bank,
          ccb,
          invoiceId: unpaid.invoice_id,
          invoiceNumber: unpaid.invoice_number,
          originalImpayeId: unpaid.id,
        },
      },
      tx,
    );
    await moveStatus(
      id,
      "impaye",
      "status = 'apure', resolved_by_reglement_id = ?, resolution_type = 'apurement', resolved_at = ?",
      [settlementId, request.date],
      SETTLEMENT_REFUSAL,
      tx,
    );
    const [settlement] = await tx.select<{ invoice_id: number | null }>("SELECT invoice_id FROM reglements WHERE id = ?", [
      settlementId,
    ]);
    if (settlement?.invoice_id !== null && settlement?.invoice_id !== undefined) {
      await refreshInvoicePaidTotals(settlement.invoice_id, tx);
    }
  });
}

