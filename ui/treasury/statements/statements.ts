// The cash statement, one bank account's statement and the all-accounts statement of a period
// (both days included): the balance before the period, one line per movement with its texts, and
// the period's totals. Statements only read; a build sends the same number of queries whatever
// the number of its lines.
import { loadCompanySettings } from "../../data/companySettings";
import type { Executor } from "../../data/database";
import { formatDate } from "../../data/dates";
import { getDatabase } from "../../data/handles";
import { amountOfMillimes, roundMoney } from "../../data/money";
import { balanceAfter, leadingNumber, netMillimesSql } from "../cash/balances";
import { listBankAccounts } from "../cash/bankAccounts";
import { loadManualEntryTexts, loadMovementContext } from "./movementContext";
import {
  describeBankMovement,
  describeCaisseMovement,
  type BankMovementRow,
  type CaisseMovementRow,
  type StatementBankAccount,
  type StatementLine,
} from "./statementTexts";

export interface StatementResult {
  dateFrom: string;
  dateTo: string;
  periodeLibelle: string;
  openingBalance: number;
  totalDebit: number;
  totalCredit: number;
  lines: StatementLine[];
}

// The balance at the end of the statement's last day.
export function closingBalance(result: Pick<StatementResult, "openingBalance" | "totalDebit" | "totalCredit">): number {
  return roundMoney(result.openingBalance + result.totalCredit - result.totalDebit);
}

const MOVEMENT_COLUMNS =
  "id, date, amount, movement_type, source, reglement_id, depense_id, treasury_transfer_id, manual_releve_entry_id, recette_id, reference";
const IN_PERIOD = "DATE(date) >= DATE(?) AND DATE(date) <= DATE(?)";
const NET = netMillimesSql();

const numberOrZero = (value: unknown) => {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
};

// Credits minus debits of the cash movements before `day`, each as its line shows it.
export async function caisseNetBefore(day: string, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ net: unknown }>(`SELECT ${NET} AS net FROM caisse_movements WHERE DATE(date) < DATE(?)`, [day]);
  return amountOfMillimes(row?.net);
}

export async function bankNetBefore(bankAccountId: number, day: string, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ net: unknown }>(
    `SELECT ${NET} AS net FROM bank_account_movements WHERE bank_account_id = ? AND DATE(date) < DATE(?)`,
    [bankAccountId, day],
  );
  return amountOfMillimes(row?.net);
}

function statementOf(dateFrom: string, dateTo: string, openingBalance: number, lines: StatementLine[]): StatementResult {
  let debit = 0;
  let credit = 0;
  for (const line of lines) {
    debit += line.debit;
    credit += line.credit;
  }
  return {
    dateFrom,
    dateTo,
    periodeLibelle: `du ${formatDate(dateFrom)} au ${formatDate(dateTo)}`,
    openingBalance: roundMoney(openingBalance),
    totalDebit: roundMoney(debit),
    totalCredit: roundMoney(credit),
    lines,
  };
}

const isSet = (value: unknown) => value !== null && value !== undefined && value !== "";

// The references of movements that belong to no payment and no receipt: the cashing of an opening
// instrument, and on the bank side the clearing of an opening engagement.
function standaloneReferences(movements: CaisseMovementRow[], withEngagements: boolean): string[] {
  const references: string[] = [];
  for (const m of movements) {
    const cashed = m.source === "instrument_encaisse" && !isSet(m.reglement_id) && !isSet(m.recette_id);
    const engagement = withEngagements && m.source === "depense" && !isSet(m.depense_id);
    const reference = (m.reference ?? "").trim();
    if ((cashed || engagement) && reference) references.push(reference);
  }
  return references;
}

function contextKeys(movements: CaisseMovementRow[], withEngagements: boolean) {
  return {
    reglementIds: movements.map((m) => m.reglement_id),
    depenseIds: movements.map((m) => m.depense_id),
    transferIds: movements.map((m) => m.treasury_transfer_id),
    recetteIds: movements.map((m) => m.recette_id),
    standaloneReferences: standaloneReferences(movements, withEngagements),
  };
}

export async function buildCaisseStatement(dateFrom: string, dateTo: string, executor: Executor = getDatabase()): Promise<StatementResult> {
  const movements = await executor.select<CaisseMovementRow>(
    `SELECT ${MOVEMENT_COLUMNS} FROM caisse_movements WHERE ${IN_PERIOD} ORDER BY date ASC, id ASC`,
    [dateFrom, dateTo],
  );
  const manual = await loadManualEntryTexts(
    movements.map((m) => m.manual_releve_entry_id),
    executor,
  );
  const context = await loadMovementContext(contextKeys(movements, false), executor);
  const settings = await loadCompanySettings(executor);
  const opening = balanceAfter(leadingNumber(settings.caisse_starting_balance), await caisseNetBefore(dateFrom, executor));
  return statementOf(
    dateFrom,
    dateTo,
    opening,
    movements.map((m) => describeCaisseMovement(m, context, manual)),
  );
}

async function describeBankMovements(movements: BankMovementRow[], accounts: StatementBankAccount[], executor: Executor) {
  const context = await loadMovementContext(contextKeys(movements, true), executor);
  const manual = await loadManualEntryTexts(
    movements.map((m) => m.manual_releve_entry_id),
    executor,
  );
  const byId = new Map(accounts.map((account) => [account.id, account]));
  return movements.map((m) => describeBankMovement(m, byId.get(m.bank_account_id), context, manual));
}

export async function buildBankStatement(
  bankAccountId: number,
  dateFrom: string,
  dateTo: string,
  executor: Executor = getDatabase(),
): Promise<StatementResult> {
  const account = (await listBankAccounts(executor)).find((candidate) => candidate.id === bankAccountId);
  const movements = await executor.select<BankMovementRow>(
    `SELECT ${MOVEMENT_COLUMNS}, bank_account_id FROM bank_account_movements
     WHERE bank_account_id = ? AND ${IN_PERIOD} ORDER BY date ASC, id ASC`,
    [bankAccountId, dateFrom, dateTo],
  );
  const lines = await describeBankMovements(movements, account ? [account] : [], executor);
  const opening = balanceAfter(numberOrZero(account?.starting_balance), await bankNetBefore(bankAccountId, dateFrom, executor));
  return statementOf(dateFrom, dateTo, opening, lines);
}

// Movements of an account missing from the list count in no opening balance; they still show,
// named by their account id.
export async function buildAllBanksStatement(dateFrom: string, dateTo: string, executor: Executor = getDatabase()): Promise<StatementResult> {
  const accounts = await listBankAccounts(executor);
  const movements = await executor.select<BankMovementRow>(
    `SELECT ${MOVEMENT_COLUMNS}, bank_account_id FROM bank_account_movements
     WHERE ${IN_PERIOD} ORDER BY date ASC, bank_account_id ASC, id ASC`,
    [dateFrom, dateTo],
  );
  const lines = await describeBankMovements(movements, accounts, executor);
  let opening = 0;
  for (const account of accounts) {
    if (account.id === null || account.id === undefined) continue;
    opening += balanceAfter(numberOrZero(account.starting_balance), await bankNetBefore(account.id, dateFrom, executor));
  }
  return statementOf(dateFrom, dateTo, opening, lines);
}
