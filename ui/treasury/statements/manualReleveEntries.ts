// Lines typed straight into the cash statement or a bank account's: the entry holds the texts,
// its movement (source "manual_releve") carries the money. The two point at each other; the
// statements follow the movement to the entry, changes and deletions the entry to its movement.
// Entry, movement and back link are written in one transaction, so a failure leaves no entry
// without its movement and no movement the screens could no longer reach.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney, toMillimes } from "../../data/money";
import type { manual_releve_entries } from "../../data/records";
import { insertBankMovement, insertCaisseMovement, type MovementType } from "../cash/movements";

export type ReleveScope = "caisse" | "bank";

export interface ManualReleveEntryInput {
  scope: ReleveScope;
  bankAccountId?: number | null;
  date: string;
  partie: string;
  libelle: string;
  movementType: MovementType;
  amount: number;
}

export interface ManualReleveEntryUpdate {
  id: number;
  date: string;
  partie: string;
  libelle: string;
  movementType: MovementType;
  amount: number;
}

export type ManualReleveEntry = Omit<manual_releve_entries, "caisse_movement_id" | "bank_movement_id">;

interface CheckedTexts {
  amount: number;
  date: string;
  partie: string;
  libelle: string;
}

// The amount rounded first, then the checks in their order; answers what is stored.
function checkedTexts(input: { amount: unknown; date: string; partie: string; libelle: string }): CheckedTexts {
  const amount = roundMoney(input.amount);
  if (toMillimes(amount) <= 0) throw new Error("Le montant doit être positif.");
  const date = (input.date ?? "").trim();
  if (!date) throw new Error("La date est obligatoire.");
  const partie = (input.partie ?? "").trim();
  if (!partie) throw new Error("La partie prenante est obligatoire.");
  const libelle = (input.libelle ?? "").trim();
  if (!libelle) throw new Error("Le libellé est obligatoire.");
  return { amount, date, partie, libelle };
}

export async function createManualReleveEntry(input: ManualReleveEntryInput, executor: Executor = getDatabase()): Promise<number> {
  const { amount, date, partie, libelle } = checkedTexts(input);
  const bankAccountId = input.scope === "bank" ? (input.bankAccountId ?? null) : null;
  if (input.scope === "bank" && !bankAccountId) throw new Error("Sélectionnez un compte bancaire.");
  return executor.transaction(async (tx) => {
    const inserted = await tx.execute(
      `INSERT INTO manual_releve_entries (scope, bank_account_id, date, partie, libelle, movement_type, amount)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
      [input.scope, bankAccountId, date, partie, libelle, input.movementType, amount],
    );
    const id = inserted.lastInsertId;
    if (!id) throw new Error("Impossible d'enregistrer la ligne.");
    const movement = { date, amount, movement_type: input.movementType, source: "manual_releve" as const, manual_releve_entry_id: id };
    if (bankAccountId === null) {
      const movementId = await insertCaisseMovement(movement, tx);
      await tx.execute("UPDATE manual_releve_entries SET caisse_movement_id = ? WHERE id = ?", [movementId, id]);
    } else {
      const movementId = await insertBankMovement(bankAccountId, { ...movement, reference: libelle }, tx);
      await tx.execute("UPDATE manual_releve_entries SET bank_movement_id = ? WHERE id = ?", [movementId, id]);
    }
    return id;
  });
}

// The scope and the account stay as created.
export async function updateManualReleveEntry(input: ManualReleveEntryUpdate, executor: Executor = getDatabase()): Promise<void> {
  const { amount, date, partie, libelle } = checkedTexts(input);
  await executor.transaction(async (tx) => {
    const [entry] = await tx.select<{ scope: string; caisse_movement_id: number | null; bank_movement_id: number | null }>(
      "SELECT scope, caisse_movement_id, bank_movement_id FROM manual_releve_entries WHERE id = ?",
      [input.id],
    );
    if (!entry) throw new Error("Ligne introuvable.");
    await tx.execute("UPDATE manual_releve_entries SET date = ?, partie = ?, libelle = ?, movement_type = ?, amount = ? WHERE id = ?", [
      date,
      partie,
      libelle,
      input.movementType,
      amount,
      input.id,
    ]);
    if (entry.scope === "caisse" && entry.caisse_movement_id) {
      await tx.execute("UPDATE caisse_movements SET date = ?, amount = ?, movement_type = ? WHERE id = ?", [
        date,
        amount,
        input.movementType,
        entry.caisse_movement_id,
      ]);
    } else if (entry.scope === "bank" && entry.bank_movement_id) {
      await tx.execute("UPDATE bank_account_movements SET date = ?, amount = ?, movement_type = ?, reference = ? WHERE id = ?", [
        date,
        amount,
        input.movementType,
        libelle,
        entry.bank_movement_id,
      ]);
    }
  });
}

// An id without a row is no failure; the movement goes first, as it references the entry.
export async function deleteManualReleveEntry(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [entry] = await tx.select<{ caisse_movement_id: number | null; bank_movement_id: number | null }>(
      "SELECT caisse_movement_id, bank_movement_id FROM manual_releve_entries WHERE id = ?",
      [id],
    );
    if (!entry) return;
    if (entry.caisse_movement_id) await tx.execute("DELETE FROM caisse_movements WHERE id = ?", [entry.caisse_movement_id]);
    if (entry.bank_movement_id) await tx.execute("DELETE FROM bank_account_movements WHERE id = ?", [entry.bank_movement_id]);
    await tx.execute("DELETE FROM manual_releve_entries WHERE id = ?", [id]);
  });
}

export async function getManualReleveEntry(id: number, executor: Executor = getDatabase()): Promise<ManualReleveEntry | null> {
  const [row] = await executor.select<ManualReleveEntry>(
    "SELECT id, scope, bank_account_id, date, partie, libelle, movement_type, amount, created_at FROM manual_releve_entries WHERE id = ?",
    [id],
  );
  return row ?? null;
}
