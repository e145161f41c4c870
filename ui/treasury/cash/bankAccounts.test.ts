import { describe, expect, it } from "vitest";
import {
  db,
  addBankAccount,
  expectNothingWrittenWhenFailing,
  rows,
  setCaisseStartingBalance,
  withTreasuryHost,
} from "../testing/fixture";
import { getBankAccountBalance, getCaisseBalance } from "./balances";
import {
  countManagerAccounts,
  createBankAccount,
  deleteBankAccount,
  listBankAccounts,
  updateBankAccount,
  type BankAccountInput,
} from "./bankAccounts";

withTreasuryHost();

const input = (account_name: string, account_type: BankAccountInput["account_type"] = "associe", starting_balance?: number) => ({
  account_name,
  bank_name: "BIAT",
  account_number: "0001",
  account_holder: "Velmora SARL",
  account_type,
  starting_balance,
});

const movement = (table: string, type: string, amount: number, accountId?: number) =>
  accountId === undefined
    ? db.execute(`INSERT INTO ${table} (date, amount, movement_type, source) VALUES ('2024-03-01', ?, ?, 'manual_releve')`, [amount, type])
    : db.execute(
        `INSERT INTO ${table} (bank_account_id, date, amount, movement_type, source) VALUES (?, '2024-03-01', ?, ?, 'manual_releve')`,
        [accountId, amount, type],
      );

describe("balances", () => {
  it("adds credits and takes debits from the starting balance of the cash box", async () => {
    expect(await getCaisseBalance()).toBe(0);
    await movement("caisse_movements", "credit", 100);
    await movement("caisse_movements", "debit", 30.5);
    expect(await getCaisseBalance()).toBe(69.5);
    for (const [setting, balance] of [
      ["", 69.5],
      ["abc", 69.5],
      [" 12.25xyz", 81.75],
      ["-20", 49.5],
    ] as const) {
      await setCaisseStartingBalance(db, setting);
      expect(await getCaisseBalance()).toBe(balance);
    }
  });

  it("answers an account's starting balance plus its own movements, and 0 for an unknown account", async () => {
    const a = await addBankAccount(db, "A", 1000);
    const b = await addBankAccount(db, "B", 5);
    await movement("bank_account_movements", "credit", 200.25, a);
    await movement("bank_account_movements", "debit", 50.125, a);
    await movement("bank_account_movements", "debit", 7, b);
    expect([await getBankAccountBalance(a), await getBankAccountBalance(b), await getBankAccountBalance(99999)]).toEqual([1150.125, -2, 0]);
  });
});

describe("bank accounts", () => {
  it("allows one manager account only", async () => {
    const manager = await createBankAccount(input("Principal", "manager", 100));
    await expect(createBankAccount(input("Second", "manager"))).rejects.toThrow(
      "Un seul compte « Manager » est autorisé. Passez ce compte en « Associé » ou modifiez le manager existant.",
    );
    await updateBankAccount(manager, input("Principal renommé", "manager", 150));
    const associe = await createBankAccount(input("Associé 1"));
    await expect(updateBankAccount(associe, input("Associé 1", "manager"))).rejects.toThrow("Un seul compte « Manager » est autorisé.");
    expect(await countManagerAccounts()).toBe(1);
    expect(await countManagerAccounts(manager)).toBe(0);
    const [stored] = await rows(db, "SELECT account_name, starting_balance FROM bank_accounts WHERE id = ?", [manager]);
    expect(stored).toEqual({ account_name: "Principal renommé", starting_balance: 150 });
    // Two saves sent together cannot both make a manager.
    await deleteBankAccount(manager);
    const outcomes = await Promise.allSettled([createBankAccount(input("M1", "manager")), createBankAccount(input("M2", "manager"))]);
    expect(outcomes.map((o) => o.status).sort()).toEqual(["fulfilled", "rejected"]);
  });

  it("lists associé accounts before the manager, names in French order", async () => {
    await createBankAccount(input("AAA", "manager"));
    await createBankAccount(input("zeta"));
    await createBankAccount(input("École"));
    expect((await listBankAccounts()).map((a) => a.account_name)).toEqual(["École", "zeta", "AAA"]);
  });

  it("detaches expenses from a deleted account, and refuses one that anything else used before writing", async () => {
    const onlyExpenses = await addBankAccount(db, "Dépenses");
    const used = await addBankAccount(db, "Utilisé");
    for (const account of [onlyExpenses, used]) {
      await db.execute(
        "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement, bank_account_id) VALUES ('2024-03-01', 'banque', 'Loyer', 10, 'carte', ?)",
        [account],
      );
    }
    await movement("bank_account_movements", "credit", 1, used);

    const before = await rows(db, "SELECT id, bank_account_id FROM depenses ORDER BY id");
    await expect(deleteBankAccount(used)).rejects.toThrow(
      "Ce compte bancaire a déjà été utilisé (règlements, recettes, mouvements, instruments, transferts, relevés ou remboursements) : il ne peut pas être supprimé.",
    );
    expect(await rows(db, "SELECT id, bank_account_id FROM depenses ORDER BY id")).toEqual(before);

    await expectNothingWrittenWhenFailing(db, "bank_accounts", "DELETE", () => deleteBankAccount(onlyExpenses));
    await deleteBankAccount(onlyExpenses);
    expect((await listBankAccounts()).map((a) => a.account_name)).toEqual(["Utilisé"]);
    expect(await rows(db, "SELECT bank_account_id FROM depenses ORDER BY id")).toEqual([{ bank_account_id: null }, { bank_account_id: used }]);
  });
});
