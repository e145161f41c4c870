// The company's bank accounts that a screen offers to choose from, read while `active` (a dialog
// while it is open) and again at each activation. A failed read is shown where the choice would be
// (a field given the read as its `accountsRead`), never as a list without accounts.
import { listBankAccounts, type BankAccount } from "../cash/bankAccounts";
import { useRead, type Read } from "../../kit/useRead";

const NO_ACCOUNTS: BankAccount[] = [];
const noAccounts = async () => NO_ACCOUNTS;

export function useBankAccounts(active = true): Read<BankAccount[]> {
  return useRead(active ? listBankAccounts : noAccounts, NO_ACCOUNTS, "bank accounts");
}
