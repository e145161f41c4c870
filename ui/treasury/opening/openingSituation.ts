// The opening situation: cheques and bills received before the books started (opening
// instruments, entering the portfolio) and those issued and not yet debited (opening engagements,
// entering at the bank). Both are portfolio rows linked to no payment, receipt or expense; a change
// or a deletion carries over to the cash or bank movement the lifecycle booked for the item.
//
// Older files may lack a link or client column: each operation probes the columns it uses first,
// then runs its writes in one transaction, so a failure leaves neither the item nor its movements
// half-changed.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { columnNames } from "../../data/migrations/step";
import { requirePositiveAmount } from "../../data/money";
import type { portefeuille_items } from "../../data/records";
import { getInstrument, type InstrumentListRow, type InstrumentType } from "../instruments/instruments";

export interface OpeningInstrumentInput {
  client_id: number | null;
  client_name: string;
  type: InstrumentType;
  reference: string;
  amount: number;
  payment_date: string;
  due_date: string;
  bank: string | null;
  ccb: string | null;
}

export interface OpeningEngagementInput {
  partie_prenante: string;
  type: InstrumentType;
  reference: string;
  amount: number;
  payment_date: string;
  due_date: string;
  bank: string | null;
  ccb: string | null;
  bank_account_id: number;
}

type OpeningColumns =
  | "id"
  | "reference"
  | "client_name"
  | "amount"
  | "payment_date"
  | "due_date"
  | "bank"
  | "ccb"
  | "status"
  | "created_at";

export interface OpeningInstrumentRow extends Pick<portefeuille_items, OpeningColumns> {
  type: InstrumentType;
  client_id: number | null;
}

export interface OpeningEngagementRow extends Pick<portefeuille_items, OpeningColumns> {
  type: InstrumentType;
  bank_account_id: number | null;
  deposit_account_name: string | null;
  deposit_bank_name: string | null;
}

const AMOUNT_REFUSAL = "Le montant doit être supérieur à 0.";

async function hasColumn(table: string, column: string, executor: Executor): Promise<boolean> {
  return (await columnNames(executor, table)).includes(column);
}

// Which link columns the movement tables carry on this file.
async function movementLinks(executor: Executor): Promise<{ caisse: boolean; bank: boolean }> {
  return {
    caisse: await hasColumn("caisse_movements", "portefeuille_item_id", executor),
    bank: await hasColumn("bank_account_movements", "portefeuille_item_id", executor),
  };
}

// The condition that picks an item's movements: linked to it, or carrying no link and matching the
// item's kind and its reference as it stood. A movement linked to another item never matches.
function movementsOf(kindCondition: string, linked: boolean): string {
  const unlinked = `${kindCondition} AND reference = ?`;
  return linked ? `(portefeuille_item_id = ? OR (portefeuille_item_id IS NULL AND ${unlinked}))` : `(${unlinked})`;
}

const INSTRUMENT_MOVEMENT = "source = 'instrument_encaisse' AND reglement_id IS NULL AND recette_id IS NULL";
const ENGAGEMENT_MOVEMENT = "source = 'depense' AND depense_id IS NULL";

const matchParams = (linked: boolean, id: number, reference: string) => (linked ? [id, reference] : [reference]);

async function requireItem(id: number, executor: Executor): Promise<InstrumentListRow> {
  const item = await getInstrument(id, executor);
  if (!item) throw new Error("Instrument introuvable.");
  return item;
}

// The client id is kept only when it names an existing client.
async function existingClientId(clientId: number | null | undefined, executor: Executor): Promise<number | null> {
  if (clientId === null || clientId === undefined || !(clientId > 0)) return null;
  const [found] = await executor.select<{ id: number }>("SELECT id FROM clients WHERE id = ?", [clientId]);
  return found ? found.id : null;
}

export async function createOpeningInstrument(input: OpeningInstrumentInput, executor: Executor = getDatabase()): Promise<number> {
  const amount = requirePositiveAmount(input.amount, AMOUNT_REFUSAL);
  const withClient = await hasColumn("portefeuille_items", "client_id", executor);
  const clientId = await existingClientId(input.client_id, executor);
  const columns = `reglement_id, recette_id, depense_id, origin, type, reference, client_name, amount, payment_date, due_date,
    bank, ccb, invoice_id, invoice_number, status`;
  const values = [input.type, input.reference, input.client_name, amount, input.payment_date, input.due_date, input.bank, input.ccb];
  const result = withClient
    ? await executor.execute(
        `INSERT INTO portefeuille_items (${columns}, client_id)
         VALUES (NULL, NULL, NULL, 'client', ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, 'en_portefeuille', ?)`,
        [...values, clientId],
      )
    : await executor.execute(
        `INSERT INTO portefeuille_items (${columns})
         VALUES (NULL, NULL, NULL, 'client', ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, 'en_portefeuille')`,
        values,
      );
  return result.lastInsertId;
}

const OPENING_SHAPE = "p.reglement_id IS NULL AND p.recette_id IS NULL AND p.depense_id IS NULL";
const OPENING_COLUMNS = "p.id, p.type, p.reference, p.client_name, p.amount, p.payment_date, p.due_date, p.bank, p.ccb, p.status, p.created_at";

// Every status; latest payment date first, then the newest row.
export async function listOpeningInstruments(executor: Executor = getDatabase()): Promise<OpeningInstrumentRow[]> {
  const clientColumn = (await hasColumn("portefeuille_items", "client_id", executor)) ? "p.client_id" : "NULL AS client_id";
  return executor.select<OpeningInstrumentRow>(
    `SELECT ${OPENING_COLUMNS}, ${clientColumn} FROM portefeuille_items p
     WHERE ${OPENING_SHAPE} AND p.origin = 'client'
     ORDER BY p.payment_date DESC, p.id DESC`,
  );
}

// Writes the item, then carries amount, date and reference to its cash movements, then to its bank
// movements. Any status may be changed.
export async function updateOpeningInstrument(id: number, input: OpeningInstrumentInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = requirePositiveAmount(input.amount, AMOUNT_REFUSAL);
  const withClient = await hasColumn("portefeuille_items", "client_id", executor);
  const links = await movementLinks(executor);
  await executor.transaction(async (tx) => {
    const item = await requireItem(id, tx);
    const clientId = await existingClientId(input.client_id, tx);
    const fields = [input.client_name, input.type, input.reference, amount, input.payment_date, input.due_date, input.bank, input.ccb];
    const setSql = "client_name = ?, type = ?, reference = ?, amount = ?, payment_date = ?, due_date = ?, bank = ?, ccb = ?";
    if (withClient) {
      await tx.execute(`UPDATE portefeuille_items SET ${setSql}, client_id = ? WHERE id = ?`, [...fields, clientId, id]);
    } else {
      await tx.execute(`UPDATE portefeuille_items SET ${setSql} WHERE id = ?`, [...fields, id]);
    }
    const carried = [amount, input.payment_date, input.reference];
    await tx.execute(`UPDATE caisse_movements SET amount = ?, date = ?, reference = ? WHERE ${movementsOf(INSTRUMENT_MOVEMENT, links.caisse)}`, [
      ...carried,
      ...matchParams(links.caisse, id, item.reference),
    ]);
    await tx.execute(
      `UPDATE bank_account_movements SET amount = ?, date = ?, reference = ? WHERE ${movementsOf(INSTRUMENT_MOVEMENT, links.bank)}`,
      [...carried, ...matchParams(links.bank, id, item.reference)],
    );
  });
}

// Its movements first, then the instruments received to settle it, then the item.
export async function deleteOpeningInstrument(id: number, executor: Executor = getDatabase()): Promise<void> {
  const links = await movementLinks(executor);
  await executor.transaction(async (tx) => {
    const item = await requireItem(id, tx);
    await tx.execute(
      `DELETE FROM caisse_movements WHERE ${movementsOf(INSTRUMENT_MOVEMENT, links.caisse)}`,
      matchParams(links.caisse, id, item.reference),
    );
    await tx.execute(
      `DELETE FROM bank_account_movements WHERE ${movementsOf(INSTRUMENT_MOVEMENT, links.bank)}`,
      matchParams(links.bank, id, item.reference),
    );
    await tx.execute("DELETE FROM portefeuille_items WHERE original_impaye_id = ?", [id]);
    await tx.execute("DELETE FROM portefeuille_items WHERE id = ?", [id]);
  });
}

// Issued from one of the accounts: at the bank from the start; the debit comes at clearing.
export async function createOpeningEngagement(input: OpeningEngagementInput, executor: Executor = getDatabase()): Promise<number> {
  const amount = requirePositiveAmount(input.amount, AMOUNT_REFUSAL);
  const result = await executor.execute(
    `INSERT INTO portefeuille_items
       (reglement_id, recette_id, depense_id, origin, type, reference, client_name, amount, payment_date, due_date, bank, ccb,
        invoice_id, invoice_number, bank_account_id, status)
     VALUES (NULL, NULL, NULL, 'depense', ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, 'en_banque')`,
    [
      input.type,
      input.reference,
      input.partie_prenante,
      amount,
      input.payment_date,
      input.due_date,
      input.bank,
      input.ccb,
      input.bank_account_id,
    ],
  );
  return result.lastInsertId;
}

export function listOpeningEngagements(executor: Executor = getDatabase()): Promise<OpeningEngagementRow[]> {
  return executor.select<OpeningEngagementRow>(
    `SELECT ${OPENING_COLUMNS}, p.bank_account_id, ba.account_name AS deposit_account_name, ba.bank_name AS deposit_bank_name
     FROM portefeuille_items p LEFT JOIN bank_accounts ba ON ba.id = p.bank_account_id
     WHERE ${OPENING_SHAPE} AND p.origin = 'depense'
     ORDER BY p.payment_date DESC, p.id DESC`,
  );
}

// Writes the item, then its debit: a cleared engagement's debit moves to the newly chosen account.
export async function updateOpeningEngagement(id: number, input: OpeningEngagementInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = requirePositiveAmount(input.amount, AMOUNT_REFUSAL);
  const linked = await hasColumn("bank_account_movements", "portefeuille_item_id", executor);
  await executor.transaction(async (tx) => {
    const item = await requireItem(id, tx);
    await tx.execute(
      `UPDATE portefeuille_items
       SET client_name = ?, type = ?, reference = ?, amount = ?, payment_date = ?, due_date = ?, bank = ?, ccb = ?, bank_account_id = ?
       WHERE id = ?`,
      [
        input.partie_prenante,
        input.type,
        input.reference,
        amount,
        input.payment_date,
        input.due_date,
        input.bank,
        input.ccb,
        input.bank_account_id,
        id,
      ],
    );
    await tx.execute(
      `UPDATE bank_account_movements SET amount = ?, date = ?, reference = ?, bank_account_id = ? WHERE ${movementsOf(ENGAGEMENT_MOVEMENT, linked)}`,
      [amount, input.payment_date, input.reference, input.bank_account_id, ...matchParams(linked, id, item.reference)],
    );
  });
}

export async function deleteOpeningEngagement(id: number, executor: Executor = getDatabase()): Promise<void> {
  const linked = await hasColumn("bank_account_movements", "portefeuille_item_id", executor);
  await executor.transaction(async (tx) => {
    const item = await requireItem(id, tx);
    await tx.execute(`DELETE FROM bank_account_movements WHERE ${movementsOf(ENGAGEMENT_MOVEMENT, linked)}`, matchParams(linked, id, item.reference));
    await tx.execute("DELETE FROM portefeuille_items WHERE id = ?", [id]);
  });
}
