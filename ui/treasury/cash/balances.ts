// Balances are never stored: a starting balance plus the credits minus the debits of every
// movement, recomputed on each call. A balance is the sum of its lines as the statements show
// them: each movement counts for its amount to the millime, as its line shows it.
import { loadCompanySettings } from "../../data/companySettings";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { amountOfMillimes, millimesSql, roundMoney } from "../../data/money";
import { sortBankAccounts } from "./bankAccounts";

// Credits less debits of the movements summed, in whole millimes (0 when there is none); `alias`
// names the movements' table when the query has several.
export function netMillimesSql(alias?: string): string {
  const column = (name: string) => (alias ? `${alias}.${name}` : name);
  const amount = millimesSql(column("amount"));
  return `COALESCE(SUM(CASE WHEN ${column("movement_type")} = 'credit' THEN ${amount} ELSE -${amount} END), 0)`;
}

// The balance of a starting balance followed by movements whose shown amounts net `net`.
export function balanceAfter(startingBalance: number, net: number): number {
  return roundMoney(roundMoney(startingBalance) + net);
}

const NET = netMillimesSql("m");

// The number at the start of a setting's text; empty or non-numeric text counts as 0. The cash
// statements read the starting balance through it too, so that they close on the same balance.
export function leadingNumber(text: string | null | undefined): number {
  const value = Number.parseFloat((text ?? "").trim() || "0");
  return Number.isFinite(value) ? value : 0;
}

const numberOrZero = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export async function getCaisseBalance(executor: Executor = getDatabase()): Promise<number> {
  const settings = await loadCompanySettings(executor);
  const [row] = await executor.select<{ total: number | null }>(`SELECT ${NET} AS total FROM caisse_movements m`);
  return balanceAfter(leadingNumber(settings.caisse_starting_balance), amountOfMillimes(row?.total));
}

// 0 for an id that no account has.
export async function getBankAccountBalance(bankAccountId: number, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ starting_balance: unknown; total: unknown }>(
    `SELECT ba.starting_balance, ${NET} AS total
     FROM bank_accounts ba LEFT JOIN bank_account_movements m ON m.bank_account_id = ba.id
     WHERE ba.id = ? GROUP BY ba.id`,
    [bankAccountId],
  );
  if (!row) return 0;
  return balanceAfter(numberOrZero(row.starting_balance), amountOfMillimes(row.total));
}

export interface BankAccountBalance {
  id: number;
  balance: number;
}

// Every account's balance in one grouped query, in the accounts' list order.
export async function listBankAccountBalances(executor: Executor = getDatabase()): Promise<BankAccountBalance[]> {
  const rows = await executor.select<{ id: number; account_type: string; account_name: string; starting_balance: unknown; total: unknown }>(
    `SELECT ba.id, ba.account_type, ba.account_name, ba.starting_balance, ${NET} AS total
     FROM bank_accounts ba LEFT JOIN bank_account_movements m ON m.bank_account_id = ba.id
     WHERE ba.id IS NOT NULL GROUP BY ba.id ORDER BY ba.id`,
  );
  sortBankAccounts(rows);
  return rows.map((row) => ({ id: row.id, balance: balanceAfter(numberOrZero(row.starting_balance), amountOfMillimes(row.total)) }));
}
