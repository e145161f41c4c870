import { NativeSelect } from "../../kit";
import type { BankAccount } from "../cash/bankAccounts";

// A choice of one of the company's accounts ("name — bank"); the first entry, `placeholder`, means none.
export function BankAccountSelect({
  id,
  value,
  onChange,
  bankAccounts,
  placeholder,
}: {
  id: string;
  value: number | "";
  onChange: (value: number | "") => void;
  bankAccounts: Pick<BankAccount, "id" | "account_name" | "bank_name">[];
  placeholder: string;
}) {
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
