// Changing and deleting a customer payment with every effect its creation had: its cash or bank
// movement, its cheque or bill in the portfolio and the movements of its cashing, the allocations
// of an advance application, the invoice's paid total and the credit note's consumption. Each
// operation checks everything first and writes in one transaction.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { exceeds, positiveAmount, roundMoney, toMillimes } from "../../data/money";
import { creditNoteHooks } from "../creditNoteHooks";
import { optionalId, optionalText } from "../values";
import { countAdvanceAllocations, deleteAdvanceApplication, getInvoiceRemaining, isAdvanceApplication, updateAdvanceApplication } from "./advances";
import { countsForInvoiceSql } from "./conditions";
import { TRANSFER_ACCOUNT_REQUIRED } from "./incomingPayments";
import { refreshInvoicePaidTotals, refuseRaiseAboveRestDue } from "./invoicePayments";

export interface ReglementPermission {
  canDelete?: boolean;
  canEdit?: boolean;
  reason?: string;
}

export interface ReglementGuardInput {
  type: string | null | undefined;
  payment_method: string | null | undefined;
  instrument_status?: string | null;
}

export interface ReglementUpdateInput {
  id: number;
  date: string;
  amount: number;
  reference?: string | null;
  bank?: string | null;
  ccb?: string | null;
  due_date?: string | null;
  bank_account_destination_id?: number | null;
}

export interface ReglementForDelete {
  id: number;
  type: string;
  payment_method: string;
  invoice_id: number | null;
  credit_note_id: number | null;
}

export interface ReglementForEdit extends ReglementForDelete {
  amount: number;
  amount_applied: number;
  date: string;
  reference: string | null;
  bank: string | null;
  ccb: string | null;
  due_date: string | null;
  bank_account_destination_id: number | null;
  counts_for_invoice: number;
  instrument_status: string | null;
}

export function isInstrumentPaymentMethod(method: string | null | undefined): boolean {
  return method === "check" || method === "traite";
}

export function isDirectPaymentMethod(method: string | null | undefined): boolean {
  return method === "cash" || method === "transfer";
}

export function canDeleteReglement(row: ReglementGuardInput): ReglementPermission {
  if (row.type === "reglement_impaye") {
    return { canDelete: false, reason: "Suppression désactivée pour les apurements d'impayé." };
  }
  if (isInstrumentPaymentMethod(row.payment_method)) {
    const status = (row.instrument_status ?? "").trim();
    if (status === "impaye" || status === "apure" || status === "perte") {
      return {
        canDelete: false,
        reason: "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.",
      };
    }
  }
  return { canDelete: true };
}

export function canEditReglement(row: ReglementGuardInput): ReglementPermission {
  if (row.type === "reglement_impaye") {
    return { canEdit: false, reason: "Modification désactivée pour les apurements d'impayé." };
  }
  return canEditInstrumentPayment(row.payment_method, row.instrument_status);
}

// Money received by cheque or bill can be changed until its instrument is resolved; a missing
// instrument counts as still in the portfolio. Every other method can always be changed.
export function canEditInstrumentPayment(method: string | null | undefined, instrumentStatus: string | null | undefined): ReglementPermission {
  if (isInstrumentPaymentMethod(method)) {
    const status = (instrumentStatus ?? "").trim() || "en_portefeuille";
    if (!["en_portefeuille", "en_banque", "impaye", "encaisse"].includes(status)) {
      return { canEdit: false, reason: "Instrument résolu (apuré / perte) : modification bloquée pour préserver la cohérence." };
    }
  }
  return { canEdit: true };
}

export async function loadReglementForDelete(id: number, executor: Executor = getDatabase()): Promise<ReglementForDelete | null> {
  const [row] = await executor.select<ReglementForDelete>(
    "SELECT id, type, payment_method, invoice_id, credit_note_id FROM reglements WHERE id = ?",
    [id],
  );
  return row ?? null;
}

// The payment's instrument: its portfolio row with the highest id.
export async function latestReglementInstrument(
  reglementId: number,
  executor: Executor = getDatabase(),
): Promise<{ id: number; status: string } | null> {
  const [row] = await executor.select<{ id: number; status: string }>(
    "SELECT id, status FROM portefeuille_items WHERE reglement_id = ? ORDER BY id DESC LIMIT 1",
    [reglementId],
  );
  return row ?? null;
}

export async function loadReglementForEdit(id: number, executor: Executor = getDatabase()): Promise<ReglementForEdit> {
  const [row] = await executor.select<Omit<ReglementForEdit, "instrument_status">>(
    `SELECT id, type, payment_method, amount, COALESCE(amount_applied, 0) AS amount_applied, date, reference, bank,
            ccb, due_date, bank_account_destination_id, invoice_id, credit_note_id,
            COALESCE(counts_for_invoice, 1) AS counts_for_invoice
     FROM reglements WHERE id = ?`,
    [id],
  );
  if (!row) throw new Error("Règlement introuvable.");
  const instrument = await latestReglementInstrument(id, executor);
  return { ...row, instrument_status: instrument?.status ?? null };
}

// Recomputes what depended on the payment. The invoice's paid total belongs to the change: when
// it cannot be refreshed the whole change is rolled back, so an invoice never stays paid (and
// locked) by a payment that is gone. A failing credit-note refresh is logged and the change stands.
async function refreshDependents(
  row: { invoice_id: number | null; credit_note_id: number | null },
  action: "delete" | "edit",
  executor: Executor,
): Promise<void> {
  if (row.invoice_id !== null && row.invoice_id !== undefined) await refreshInvoicePaidTotals(row.invoice_id, executor);
  if (row.credit_note_id !== null && row.credit_note_id !== undefined) {
    const creditNoteId = row.credit_note_id;
    try {
      // A savepoint of its own, so a failing refresh takes back only what it wrote.
      await executor.transaction((tx) => creditNoteHooks().refreshCreditNoteStatus(creditNoteId, tx));
    } catch (error) {
      console.error(`refreshCreditNoteStatus failed after reglement ${action}:`, error);
    }
  }
}

export async function deleteReglement(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const row = await loadReglementForDelete(id, tx);
    if (!row) throw new Error("Règlement introuvable.");
    const instrument = await latestReglementInstrument(id, tx);
    const permission = canDeleteReglement({ ...row, instrument_status: instrument?.status ?? null });
    if (!permission.canDelete) throw new Error(permission.reason);

    if (isAdvanceApplication(row)) {
      await deleteAdvanceApplication(id, tx);
      return;
    }
    if (row.type === "avance" && (await countAdvanceAllocations(id, tx)) > 0) {
      throw new Error(
        "Cette avance est déjà utilisée sur une ou plusieurs factures. Supprimez d'abord le règlement d'avance généré sur la/les facture(s) concernée(s).",
      );
    }
    if (isInstrumentPaymentMethod(row.payment_method)) {
      if (instrument) {
        await tx.execute("DELETE FROM bank_account_movements WHERE portefeuille_item_id = ?", [instrument.id]);
        await tx.execute("DELETE FROM caisse_movements WHERE portefeuille_item_id = ?", [instrument.id]);
        await tx.execute("DELETE FROM portefeuille_items WHERE id = ?", [instrument.id]);
      }
      // Cashing movements written before they carried the instrument's id (or whose instrument
      // row is gone) are found by the payment only; they would otherwise stay in the balances.
      await tx.execute(
        "DELETE FROM bank_account_movements WHERE reglement_id = ? AND source = 'instrument_encaisse' AND portefeuille_item_id IS NULL",
        [id],
      );
      await tx.execute(
        "DELETE FROM caisse_movements WHERE reglement_id = ? AND source = 'instrument_encaisse' AND portefeuille_item_id IS NULL",
        [id],
      );
    } else if (isDirectPaymentMethod(row.payment_method)) {
      await tx.execute("DELETE FROM caisse_movements WHERE reglement_id = ?", [id]);
      await tx.execute("DELETE FROM bank_account_movements WHERE reglement_id = ?", [id]);
    }
    await tx.execute("DELETE FROM reglements WHERE id = ?", [id]);
    await refreshDependents(row, "delete", tx);
  });
}

const money = (amount: number) => Math.max(0, amount).toFixed(3);

export async function updateReglement(input: ReglementUpdateInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = positiveAmount(input.amount);
  if (amount === null) throw new Error("Le montant doit être positif.");
  if (!input.date) throw new Error("La date est obligatoire.");
  const date = input.date;
  await executor.transaction(async (tx) => {
    const row = await loadReglementForEdit(input.id, tx);
    const permission = canEditReglement(row);
    if (!permission.canEdit) throw new Error(permission.reason);

    if (isAdvanceApplication(row)) {
      await updateAdvanceApplication({ applicationReglementId: row.id, amount, date }, tx);
      return;
    }
    if (row.type === "avance" && row.amount_applied > 0) {
      const applied = roundMoney(row.amount_applied);
      if (exceeds(applied, amount)) {
        throw new Error(`Le montant ne peut pas être inférieur au montant déjà apuré (${applied.toFixed(3)} TND).`);
      }
    }
    // A payment whose instrument came back unpaid counts again once that instrument is settled, by a
    // settlement of its amount: what a change adds to it stays within the rest due too.
    const returnsToInvoice = row.counts_for_invoice === 1 || row.instrument_status === "impaye";
    if (row.invoice_id !== null && row.invoice_id !== undefined && returnsToInvoice) {
      const invoice = await tx.select("SELECT 1 FROM invoices WHERE id = ?", [row.invoice_id]);
      if (invoice.length > 0) {
        refuseRaiseAboveRestDue(amount, row.amount, (await getInvoiceRemaining(row.invoice_id, row.id, tx)).reste);
      }
    }
    // Likewise only what a change adds to a credit note's application is held within what is left
    // on the credit note.
    if (row.credit_note_id !== null && row.credit_note_id !== undefined && toMillimes(amount) > toMillimes(row.amount)) {
      const [note] = await tx.select<{ total: number | null; refunded: number | null }>(
        "SELECT COALESCE(total_amount, amount) AS total, COALESCE(refunded_amount, 0) AS refunded FROM credit_notes WHERE id = ?",
        [row.credit_note_id],
      );
      if (note) {
        const [others] = await tx.select<{ total: number | null }>(
          `SELECT COALESCE(SUM(amount), 0) AS total FROM reglements WHERE credit_note_id = ? AND id != ? AND ${countsForInvoiceSql}`,
          [row.credit_note_id, row.id],
        );
        const available = roundMoney((note.total ?? 0) - (note.refunded ?? 0) - (others?.total ?? 0));
        if (exceeds(amount, available)) {
          throw new Error(`Montant trop élevé : disponible sur l'avoir ${money(available)} TND.`);
        }
      }
    }
    await writeReglementChange(row, input, amount, date, tx);
    await refreshDependents(row, "edit", tx);
  });
}

// The writes of a change, by the stored method (the method itself never changes).
async function writeReglementChange(
  row: ReglementForEdit,
  input: ReglementUpdateInput,
  amount: number,
  date: string,
  tx: Executor,
): Promise<void> {
  const reference = optionalText(input.reference);
  const bank = optionalText(input.bank);
  const ccb = optionalText(input.ccb);
  const dueDate = optionalText(input.due_date);
  switch (row.payment_method) {
    case "cash":
      await tx.execute("UPDATE reglements SET amount = ?, date = ? WHERE id = ?", [amount, date, row.id]);
      await tx.execute("UPDATE caisse_movements SET amount = ?, date = ? WHERE reglement_id = ?", [amount, date, row.id]);
      return;
    case "transfer": {
      // The movement's account is required: a transfer cannot lose its destination.
      const accountId = optionalId(input.bank_account_destination_id);
      if (accountId === null) throw new Error(TRANSFER_ACCOUNT_REQUIRED);
      await tx.execute(
        "UPDATE reglements SET amount = ?, date = ?, reference = ?, bank = ?, bank_account_destination_id = ? WHERE id = ?",
        [amount, date, reference, bank, accountId, row.id],
      );
      await tx.execute(
        `UPDATE bank_account_movements SET amount = ?, date = ?, bank_account_id = ?, reference = ?
         WHERE reglement_id = ? AND source IN ('reglement_facture', 'avance')`,
        [amount, date, accountId, reference, row.id],
      );
      return;
    }
    case "check":
    case "traite": {
      if (row.payment_method === "check") {
        await tx.execute(
          "UPDATE reglements SET amount = ?, date = ?, reference = ?, bank = ?, ccb = ?, due_date = ? WHERE id = ?",
          [amount, date, reference, bank, ccb, dueDate, row.id],
        );
        await tx.execute(
          `UPDATE portefeuille_items SET amount = ?, payment_date = ?, due_date = ?, bank = ?, ccb = ?, reference = ?
           WHERE reglement_id = ?`,
          [amount, date, dueDate ?? date, bank, ccb, reference ?? "", row.id],
        );
      } else {
        await tx.execute("UPDATE reglements SET amount = ?, date = ?, reference = ?, due_date = ? WHERE id = ?", [
          amount,
          date,
          reference,
          dueDate,
          row.id,
        ]);
        await tx.execute(
          "UPDATE portefeuille_items SET amount = ?, payment_date = ?, due_date = ?, reference = ? WHERE reglement_id = ?",
          [amount, date, dueDate ?? date, reference ?? "", row.id],
        );
      }
      if (row.instrument_status === "encaisse") {
        // The cashing keeps its own date; only its amount follows.
        await tx.execute(
          "UPDATE caisse_movements SET amount = ? WHERE reglement_id = ? AND source = 'instrument_encaisse'",
          [amount, row.id],
        );
        await tx.execute(
          "UPDATE bank_account_movements SET amount = ? WHERE reglement_id = ? AND source = 'instrument_encaisse'",
          [amount, row.id],
        );
      }
      return;
    }
    default:
      await tx.execute("UPDATE reglements SET amount = ?, date = ? WHERE id = ?", [amount, date, row.id]);
  }
}
