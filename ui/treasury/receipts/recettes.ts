// Other receipts: money received outside invoice payments and advances. Each receipt is booked at
// creation by its method (a cash credit, a bank credit, or a cheque or bill in the portfolio) and
// carries that booking through its changes and its deletion. Each write runs in one transaction,
// its guard read inside it, so a receipt never stays without its booking nor a booking without
// its receipt.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import type { ListSource } from "../../data/listQuery";
import { requirePositiveAmount } from "../../data/money";
import type { recettes } from "../../data/records";
import { bookIncomingPayment, requireTransferAccount, type IncomingPaymentMethod } from "../payments/incomingPayments";
import { canEditInstrumentPayment, isInstrumentPaymentMethod, type ReglementPermission } from "../payments/reglementChanges";
import { periodLabelListSource, type PeriodLabelFigures, type PeriodLabelFilter } from "../periodLabelFilter";
import { optionalId, optionalText } from "../values";

export type RecetteFilters = PeriodLabelFilter;

export interface RecetteInput {
  date: string;
  libelle: string;
  partie_versante?: string | null;
  montant: number;
  payment_method: IncomingPaymentMethod;
  reference?: string | null;
  bank?: string | null;
  ccb?: string | null;
  due_date?: string | null;
  bank_account_id?: number | null;
}

export type RecetteUpdateInput = Omit<RecetteInput, "payment_method"> & { id: number };

export interface RecetteListRow extends recettes {
  bank_account_name: string | null;
  bank_account_bank: string | null;
  instrument_status: string | null;
  instrument_bank_account_id: number | null;
  instrument_bank_account_name: string | null;
  instrument_bank_name: string | null;
}

export interface RecetteGuardInput {
  payment_method: string | null | undefined;
  instrument_status?: string | null;
}

const AMOUNT_REFUSAL = "Le montant doit être strictement supérieur à 0.";

// The receipt's instrument is its portfolio row with the highest id: found once per receipt and
// joined, rather than looked up again for each of its four columns.
const LIST_SELECT = `SELECT r.*, ba.account_name AS bank_account_name, ba.bank_name AS bank_account_bank,
    p.status AS instrument_status, p.bank_account_id AS instrument_bank_account_id,
    pba.account_name AS instrument_bank_account_name, pba.bank_name AS instrument_bank_name
  FROM recettes r
  LEFT JOIN bank_accounts ba ON ba.id = r.bank_account_id
  LEFT JOIN portefeuille_items p ON p.id = (SELECT MAX(i.id) FROM portefeuille_items i WHERE i.recette_id = r.id)
  LEFT JOIN bank_accounts pba ON pba.id = p.bank_account_id`;

// The receipts page's list: newest first, for one date the receipt created last first; by period
// and label, with the total of their amounts.
export function listRecettes(filters: RecetteFilters = {}, executor: Executor = getDatabase()): ListSource<RecetteListRow, PeriodLabelFigures> {
  return periodLabelListSource<RecetteListRow>(LIST_SELECT, "montant", ["length(partie_versante)", "length(reference)"], filters, executor);
}

async function readRecette(id: number, executor: Executor): Promise<RecetteListRow> {
  const [row] = await executor.select<RecetteListRow>(`${LIST_SELECT} WHERE r.id = ?`, [id]);
  if (!row) throw new Error("Recette introuvable.");
  return row;
}

export function canEditRecette(row: RecetteGuardInput): ReglementPermission {
  return canEditInstrumentPayment(row.payment_method, row.instrument_status);
}

// A receipt whose instrument was settled or written off stays: its deletion would undo a resolution.
export function canDeleteRecette(row: RecetteGuardInput): ReglementPermission {
  if (isInstrumentPaymentMethod(row.payment_method)) {
    const status = (row.instrument_status ?? "").trim() || "en_portefeuille";
    if (status === "apure" || status === "perte") {
      return { canDelete: false, reason: "Instrument résolu (apuré / perte) : suppression bloquée pour préserver la cohérence." };
    }
  }
  return { canDelete: true };
}

const trimmedOrNull = (value: string | null | undefined) => optionalText((value ?? "").trim());

// The instrument's holder: the paying party, else the label.
const holderOf = (partieVersante: string | null | undefined, libelle: string) => (partieVersante ?? "").trim() || libelle.trim();

// The amount is rounded to the millime and must be above zero; a transfer needs its account.
export async function createRecette(input: RecetteInput, executor: Executor = getDatabase()): Promise<number> {
  const amount = requirePositiveAmount(input.montant, AMOUNT_REFUSAL);
  const accountId = optionalId(input.bank_account_id);
  requireTransferAccount(input.payment_method, accountId);
  return executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO recettes (date, libelle, partie_versante, montant, payment_method, reference, bank, ccb, due_date, bank_account_id)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        input.date,
        input.libelle,
        optionalText(input.partie_versante),
        amount,
        input.payment_method,
        optionalText(input.reference),
        optionalText(input.bank),
        optionalText(input.ccb),
        optionalText(input.due_date),
        accountId,
      ],
    );
    const id = inserted.lastInsertId;
    if (["cash", "transfer", "check", "traite"].includes(input.payment_method)) {
      await bookIncomingPayment(
        {
          recetteId: id,
          source: "recette",
          method: input.payment_method,
          date: input.date,
          amount,
          reference: optionalText(input.reference),
          bankAccountId: accountId,
          instrument: {
            reference: input.reference ?? "",
            clientName: holderOf(input.partie_versante, input.libelle),
            dueDate: optionalText(input.due_date) ?? input.date,
            bank: optionalText(input.bank),
            ccb: optionalText(input.ccb),
            invoiceId: null,
            invoiceNumber: null,
          },
        },
        tx,
      );
    }
    return id;
  });
}

// Writes by the stored method, which never changes; the instrument keeps its status and deposit
// account, and the movements of its cashing keep their dates, only their amounts follow.
export async function updateRecette(input: RecetteUpdateInput, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const row = await readRecette(input.id, tx);
    const permission = canEditRecette(row);
    if (!permission.canEdit) throw new Error(permission.reason);
    const amount = requirePositiveAmount(input.montant, AMOUNT_REFUSAL);

    const libelle = input.libelle.trim();
    const partieVersante = trimmedOrNull(input.partie_versante);
    const reference = trimmedOrNull(input.reference);
    const bank = trimmedOrNull(input.bank);
    const ccb = trimmedOrNull(input.ccb);
    const dueDate = optionalText(input.due_date);
    const holder = partieVersante ?? libelle;
    const id = row.id;
    switch (row.payment_method) {
      case "cash":
        await tx.execute("UPDATE recettes SET date = ?, libelle = ?, partie_versante = ?, montant = ? WHERE id = ?", [
          input.date,
          libelle,
          partieVersante,
          amount,
          id,
        ]);
        await tx.execute("UPDATE caisse_movements SET amount = ?, date = ? WHERE recette_id = ? AND source = 'recette'", [
          amount,
          input.date,
          id,
        ]);
        return;
      case "transfer": {
        const accountId = optionalId(input.bank_account_id);
        requireTransferAccount("transfer", accountId);
        await tx.execute(
          `UPDATE recettes SET date = ?, libelle = ?, partie_versante = ?, montant = ?, reference = ?, bank = ?, bank_account_id = ?
           WHERE id = ?`,
          [input.date, libelle, partieVersante, amount, reference, bank, accountId, id],
        );
        await tx.execute(
          `UPDATE bank_account_movements SET amount = ?, date = ?, bank_account_id = ?, reference = ?
           WHERE recette_id = ? AND source = 'recette'`,
          [amount, input.date, accountId, reference, id],
        );
        return;
      }
      case "check":
        await tx.execute(
          `UPDATE recettes SET date = ?, libelle = ?, partie_versante = ?, montant = ?, reference = ?, bank = ?, ccb = ?, due_date = ?
           WHERE id = ?`,
          [input.date, libelle, partieVersante, amount, reference, bank, ccb, dueDate, id],
        );
        await tx.execute(
          `UPDATE portefeuille_items SET amount = ?, payment_date = ?, due_date = ?, bank = ?, ccb = ?, reference = ?, client_name = ?
           WHERE recette_id = ?`,
          [amount, input.date, dueDate ?? input.date, bank, ccb, reference ?? "", holder, id],
        );
        break;
      case "traite":
        await tx.execute(
          "UPDATE recettes SET date = ?, libelle = ?, partie_versante = ?, montant = ?, reference = ?, due_date = ? WHERE id = ?",
          [input.date, libelle, partieVersante, amount, reference, dueDate, id],
        );
        await tx.execute(
          "UPDATE portefeuille_items SET amount = ?, payment_date = ?, due_date = ?, reference = ?, client_name = ? WHERE recette_id = ?",
          [amount, input.date, dueDate ?? input.date, reference ?? "", holder, id],
        );
        break;
      default:
        return;
    }
    if (row.instrument_status === "encaisse") {
      await tx.execute("UPDATE caisse_movements SET amount = ? WHERE recette_id = ? AND source = 'instrument_encaisse'", [amount, id]);
      await tx.execute("UPDATE bank_account_movements SET amount = ? WHERE recette_id = ? AND source = 'instrument_encaisse'", [
        amount,
        id,
      ]);
    }
  });
}

// Takes back every money effect of the receipt: its instrument whatever its status, then every
// cash and bank movement carrying it (its own credit and the credits of its instrument's cashing).
export async function deleteRecette(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const row = await readRecette(id, tx);
    const permission = canDeleteRecette(row);
    if (!permission.canDelete) throw new Error(permission.reason);
    await tx.execute("DELETE FROM portefeuille_items WHERE recette_id = ?", [id]);
    await tx.execute("DELETE FROM caisse_movements WHERE recette_id = ?", [id]);
    await tx.execute("DELETE FROM bank_account_movements WHERE recette_id = ?", [id]);
    await tx.execute("DELETE FROM recettes WHERE id = ?", [id]);
  });
}
