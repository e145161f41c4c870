// The company's bank accounts, with the rule that at most one of them is the manager's account.
import { compareNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import type { bank_accounts } from "../../data/records";

export type BankAccountType = "manager" | "associe";

export const bankAccountTypeLabels: Record<BankAccountType, string> = {
  manager: "Manager",
  associe: "Associé",
};

export interface BankAccount extends bank_accounts {
  account_type: BankAccountType;
}

export interface BankAccountInput {
  account_name: string;
  bank_name: string;
  account_number: string;
  account_holder: string;
  account_type: BankAccountType;
  starting_balance?: number | null;
}

// The accounts' list order, sorted in place: every associé account before the manager's (the
// type's code), then by name in French order.
export function sortBankAccounts<T extends Pick<bank_accounts, "account_type" | "account_name">>(rows: T[]): T[] {
  const typeOrder = (a: T, b: T) => (a.account_type < b.account_type ? -1 : a.account_type > b.account_type ? 1 : 0);
  return rows.sort((a, b) => typeOrder(a, b) || compareNames(a.account_name, b.account_name));
}

export async function listBankAccounts(executor: Executor = getDatabase()): Promise<BankAccount[]> {
  return sortBankAccounts(await executor.select<BankAccount>("SELECT * FROM bank_accounts ORDER BY id"));
}

export async function countManagerAccounts(excludeId?: number | null, executor: Executor = getDatabase()): Promise<number> {
  const [row] = await executor.select<{ n: number }>(
    "SELECT COUNT(*) AS n FROM bank_accounts WHERE account_type = 'manager' AND id != ?",
    [excludeId ?? -1],
  );
  return row?.n ?? 0;
}

function columnsOf(input: BankAccountInput): unknown[] {
  return [
    input.account_name,
    input.bank_name,
    input.account_number,
    input.account_holder,
    input.account_type,
    input.starting_balance ?? 0,
  ];
}

// The count and the write share one transaction, so two saves cannot both make a manager.
export async function createBankAccount(input: BankAccountInput, executor: Executor = getDatabase()): Promise<number> {
  return executor.transaction(async (tx) => {
    if (input.account_type === "manager" && (await countManagerAccounts(null, tx)) >= 1) {
      throw new Error(
        "Un seul compte « Manager » est autorisé. Passez ce compte en « Associé » ou modifiez le manager existant.",
      );
    }
    const result = await tx.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, ?, ?, ?, ?, ?)`,
      columnsOf(input),
    );
    return result.lastInsertId;
  });
}

export async function updateBankAccount(id: number, input: BankAccountInput, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    if (input.account_type === "manager" && (await countManagerAccounts(id, tx)) >= 1) {
      throw new Error("Un seul compte « Manager » est autorisé.");
    }
    await tx.execute(
      `UPDATE bank_accounts SET account_name = ?, bank_name = ?, account_number = ?, account_holder = ?,
         account_type = ?, starting_balance = ? WHERE id = ?`,
      [...columnsOf(input), id],
    );
  });
}

// Every record other than an expense that keeps naming an account; any of them blocks deletion.
const ACCOUNT_USES = [
  "SELECT 1 FROM reglements WHERE bank_account_destination_id = ?1",
  "SELECT 1 FROM recettes WHERE bank_account_id = ?1",
  "SELECT 1 FROM bank_account_movements WHERE bank_account_id = ?1",
  "SELECT 1 FROM portefeuille_items WHERE bank_account_id = ?1",
  "SELECT 1 FROM treasury_transfers WHERE from_bank_account_id = ?1 OR to_bank_account_id = ?1",
  "SELECT 1 FROM credit_note_refunds WHERE bank_account_id = ?1",
  "SELECT 1 FROM manual_releve_entries WHERE bank_account_id = ?1",
];

// Expenses that name the account are detached; an account that anything else has used stays, and
// the refusal comes before any write, so those expenses keep their account.
export async function deleteBankAccount(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    const [used] = await tx.select<{ used: number }>(
      `SELECT EXISTS (${ACCOUNT_USES.join(" UNION ALL ")}) AS used`,
      [id],
    );
    if (used?.used) {
      throw new Error(
        "Ce compte bancaire a déjà été utilisé (règlements, recettes, mouvements, instruments, transferts, relevés ou remboursements) : il ne peut pas être supprimé.",
      );
    }
    await tx.execute("UPDATE depenses SET bank_account_id = NULL WHERE bank_account_id = ?", [id]);
    await tx.execute("DELETE FROM bank_accounts WHERE id = ?", [id]);
  });
}
