// The two movement tables of the treasury: every writer books money through these two inserts,
// so a balance (starting balance + credits − debits) always covers every booking.
import type { Executor } from "../../data/database";

export type MovementType = "credit" | "debit";

export type MovementSource =
  | "reglement_facture"
  | "avance"
  | "instrument_encaisse"
  | "reglement_impaye"
  | "depense"
  | "recette"
  | "treasury_transfer"
  | "manual_releve";

export interface MovementLinks {
  reglement_id?: number | null;
  depense_id?: number | null;
  recette_id?: number | null;
  portefeuille_item_id?: number | null;
  treasury_transfer_id?: number | null;
  manual_releve_entry_id?: number | null;
  reference?: string | null;
}

export interface MovementInput extends MovementLinks {
  date: string;
  amount: number;
  movement_type: MovementType;
  source: MovementSource;
}

const MOVEMENT_COLUMNS =
  "date, amount, movement_type, source, reglement_id, depense_id, recette_id, portefeuille_item_id, treasury_transfer_id, manual_releve_entry_id, reference";

function movementValues(movement: MovementInput): unknown[] {
  return [
    movement.date,
    movement.amount,
    movement.movement_type,
    movement.source,
    movement.reglement_id ?? null,
    movement.depense_id ?? null,
    movement.recette_id ?? null,
    movement.portefeuille_item_id ?? null,
    movement.treasury_transfer_id ?? null,
    movement.manual_releve_entry_id ?? null,
    movement.reference ?? null,
  ];
}

export async function insertCaisseMovement(movement: MovementInput, executor: Executor): Promise<number> {
  const result = await executor.execute(
    `INSERT INTO caisse_movements (${MOVEMENT_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    movementValues(movement),
  );
  return result.lastInsertId;
}

export async function insertBankMovement(bankAccountId: number, movement: MovementInput, executor: Executor): Promise<number> {
  const result = await executor.execute(
    `INSERT INTO bank_account_movements (bank_account_id, ${MOVEMENT_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [bankAccountId, ...movementValues(movement)],
  );
  return result.lastInsertId;
}
