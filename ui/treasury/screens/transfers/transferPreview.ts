// What a transfer being typed will do to the balances it touches, and how the page names an account.
import { positiveAmount, roundMoney } from "../../../data/money";
import type { BankAccount } from "../../cash/bankAccounts";
import { treasuryTransferTypeLabels, type TreasuryTransferType } from "../../transfers/treasuryTransfers";

export interface TransferBalancePreview {
  ready: boolean;
  sourceLabel: string;
  destLabel: string;
  sourceBefore: number;
  destBefore: number;
  sourceAfter: number;
  destAfter: number;
}

export interface TransferPreviewInput {
  type: TreasuryTransferType;
  amount: number;
  fromBankId: number | "";
  toBankId: number | "";
}

export interface TransferBalances {
  caisse: number;
  // Only the accounts whose balance has been read.
  accounts: Map<number, number>;
}

type AccountNames = Pick<BankAccount, "id" | "account_name" | "bank_name">;

export const transferTypeLabel = (type: string): string => treasuryTransferTypeLabels[type as TreasuryTransferType] ?? type;

// "name (bank)"; "#id" for an account not listed; "—" for none.
export function transferAccountLabel(id: number | null | undefined | "", accounts: AccountNames[]): string {
  if (id === null || id === undefined || id === "") return "—";
  const account = accounts.find((candidate) => candidate.id === id);
  return account ? `${account.account_name} (${account.bank_name})` : `#${id}`;
}

const NOT_READY: TransferBalancePreview = {
  ready: false,
  sourceLabel: "",
  destLabel: "",
  sourceBefore: 0,
  destBefore: 0,
  sourceAfter: 0,
  destAfter: 0,
};

interface Side {
  label: string;
  balance: number;
}

// No preview (the panel hidden) until the amount is above zero; not ready while a side is
// missing or its balance not yet read. The same account on both sides shows as two.
export function computeTransferPreview(
  input: TransferPreviewInput,
  balances: TransferBalances,
  accounts: AccountNames[],
): TransferBalancePreview | null {
  const amount = positiveAmount(input.amount);
  if (amount === null) return null;
  const cash: Side = { label: "Caisse", balance: balances.caisse };
  const account = (id: number | ""): Side | null => {
    if (id === "") return null;
    const balance = balances.accounts.get(id);
    return balance === undefined ? null : { label: transferAccountLabel(id, accounts), balance };
  };
  const source = input.type === "caisse_to_bank" ? cash : account(input.fromBankId);
  const dest = input.type === "bank_to_caisse" ? cash : account(input.toBankId);
  if (!source || !dest) return NOT_READY;
  return {
    ready: true,
    sourceLabel: source.label,
    destLabel: dest.label,
    sourceBefore: source.balance,
    destBefore: dest.balance,
    sourceAfter: roundMoney(source.balance - amount),
    destAfter: roundMoney(dest.balance + amount),
  };
}
