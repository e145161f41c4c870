import { NativeSelect } from "../../kit";
import { ReadFailure } from "../../kit/readFailure";
import type { BankAccount } from "../cash/bankAccounts";
import type { ReadState } from "../../kit/useRead";

// A choice of one of the company's accounts ("name — bank"); the first entry, `placeholder`, means none.
// When `accountsRead` failed, its reason stands in place of the choice.
export function BankAccountSelect({
  id,
  value,
  onChange,
  bankAccounts,
  accountsRead,
  placeholder,
}: {
  id: string;
  value: number | "";
  onChange: (value: number | "") => void;
  bankAccounts: Pick<BankAccount, "id" | "account_name" | "bank_name">[];
  accountsRead?: ReadState;
  placeholder: string;
}) {
  if (accountsRead?.failure != null) return <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />;
  return (
    <NativeSelect
      id={id}
      value={value === "" ? "" : String(value)}
      onChange={(event) => onChange(event.target.value === "" ? "" : Number(event.target.value))}
    >
      <option value="">{placeholder}</option>
      {bankAccounts.map((account) => (
        <option key={account.id} value={String(account.id)}>
          {`${account.account_name} — ${account.bank_name}`}
        </option>
      ))}
    </NativeSelect>
  );
}
