// Treasury transfers: money moved between the cash box and the bank accounts. Each transfer is one
// row and exactly two movements, its legs: a debit where the money leaves, a credit where it
// arrives. Each write runs in one transaction, so a transfer never stands with one leg or none.
// No balance is read: a transfer may take the cash box or the source account below zero.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { listSource, type ListSource } from "../../data/listQuery";
import { requirePositiveAmount } from "../../data/money";
import type { treasury_transfers } from "../../data/records";
import { insertBankMovement, insertCaisseMovement, type MovementType } from "../cash/movements";
import { optionalId } from "../values";

export type TreasuryTransferType = "caisse_to_bank" | "bank_to_caisse" | "bank_to_bank";

// In the order of the type selectors.
export const treasuryTransferTypeLabels: Record<TreasuryTransferType, string> = {
  caisse_to_bank: "Caisse → Banque",
  bank_to_caisse: "Banque → Caisse",
  bank_to_bank: "Banque → Banque",
};

export interface TreasuryTransferInput {
  type: TreasuryTransferType;
  date: string;
  amount: number;
  reference?: string | null;
  fromBankId?: number | null;
  toBankId?: number | null;
}

export type TreasuryTransferRow = treasury_transfers;

// Where a leg is written: the cash box, or the account it names.
type Leg = { movementType: MovementType; bankAccountId: number | null };

// The legs of each type, in the order they are written: the debit, then the credit.
function legsOf(type: string, from: number | null, to: number | null): Leg[] {
  switch (type) {
    case "caisse_to_bank":
      return [
        { movementType: "debit", bankAccountId: null },
        { movementType: "credit", bankAccountId: to },
      ];
    case "bank_to_caisse":
      return [
        { movementType: "debit", bankAccountId: from },
        { movementType: "credit", bankAccountId: null },
      ];
    case "bank_to_bank":
      return [
        { movementType: "debit", bankAccountId: from },
        { movementType: "credit", bankAccountId: to },
      ];
    default:
      return [];
  }
}

interface CheckedTransfer {
  type: TreasuryTransferType;
  date: string;
  amount: number;
  reference: string | null;
  from: number | null;
  to: number | null;
}

// The checks shared by creation and change, in their order; the amount comes back rounded.
function checkTransfer(input: TreasuryTransferInput): CheckedTransfer {
  const amount = requirePositiveAmount(input.amount, "Le montant doit être positif.");
  const from = optionalId(input.fromBankId);
  const to = optionalId(input.toBankId);
  if (input.type === "caisse_to_bank" && to === null) throw new Error("Compte bancaire de destination obligatoire.");
  if (input.type === "bank_to_caisse" && from === null) throw new Error("Compte bancaire source obligatoire.");
  if (input.type === "bank_to_bank") {
    if (from === null || to === null) throw new Error("Les deux comptes bancaires sont obligatoires.");
    if (from === to) throw new Error("Les comptes source et destination doivent être différents.");
  }
  const reference = (input.reference ?? "").trim() || null;
  return { type: input.type, date: input.date, amount, reference, from, to };
}

async function insertLegs(transferId: number, transfer: CheckedTransfer, tx: Executor): Promise<void> {
  for (const leg of legsOf(transfer.type, transfer.from, transfer.to)) {
    const movement = {
      date: transfer.date,
      amount: transfer.amount,
      movement_type: leg.movementType,
      source: "treasury_transfer",
      treasury_transfer_id: transferId,
    } as const;
    if (leg.bankAccountId === null) await insertCaisseMovement(movement, tx);
    else await insertBankMovement(leg.bankAccountId, { ...movement, reference: transfer.reference }, tx);
  }
}

async function deleteLegs(transferId: number, tx: Executor): Promise<void> {
  await tx.execute("DELETE FROM caisse_movements WHERE treasury_transfer_id = ?", [transferId]);
  await tx.execute("DELETE FROM bank_account_movements WHERE treasury_transfer_id = ?", [transferId]);
}

// The transfers page's history, read in windows: newest first; for one date the transfer created
// last first.
export function listTreasuryTransfers(executor: Executor = getDatabase()): ListSource<TreasuryTransferRow> {
  return listSource<TreasuryTransferRow>(
    { select: "SELECT * FROM treasury_transfers", where: null, order: "date DESC, id DESC", widths: ["ABS(amount)", "length(reference)"] },
    executor,
  );
}

// Both account ids are stored as given, whatever the type; only those the type needs are booked.
export async function createTreasuryTransfer(input: TreasuryTransferInput, executor: Executor = getDatabase()): Promise<number> {
  const transfer = checkTransfer(input);
  return executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO treasury_transfers (transfer_type, date, amount, reference, from_bank_account_id, to_bank_account_id)
       VALUES (?, ?, ?, ?, ?, ?)`,
      [transfer.type, transfer.date, transfer.amount, transfer.reference, transfer.from, transfer.to],
    );
    await insertLegs(inserted.lastInsertId, transfer, tx);
    return inserted.lastInsertId;
  });
}

// Every field may change, the type included; both legs are written afresh, so a change of type or
// account moves the money in one step.
export async function updateTreasuryTransfer(id: number, input: TreasuryTransferInput, executor: Executor = getDatabase()): Promise<void> {
  const transfer = checkTransfer(input);
  await executor.transaction(async (tx) => {
    const [existing] = await tx.select<{ id: number }>("SELECT id FROM treasury_transfers WHERE id = ?", [id]);
    if (!existing) throw new Error("Mouvement introuvable.");
    await tx.execute(
      `UPDATE treasury_transfers SET transfer_type = ?, date = ?, amount = ?, reference = ?, from_bank_account_id = ?,
         to_bank_account_id = ? WHERE id = ?`,
      [transfer.type, transfer.date, transfer.amount, transfer.reference, transfer.from, transfer.to, id],
    );
    await deleteLegs(id, tx);
    await insertLegs(id, transfer, tx);
  });
}

// An id without a row deletes nothing and succeeds.
export async function deleteTreasuryTransfer(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    await deleteLegs(id, tx);
    await tx.execute("DELETE FROM treasury_transfers WHERE id = ?", [id]);
  });
}
