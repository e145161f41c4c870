import { positiveAmount } from "../../../data/money";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { DecimalInput, Input, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { BankAccountSelect } from "../BankAccountSelect";
import type { BankAccount } from "../../cash/bankAccounts";
import {
  treasuryTransferTypeLabels,
  type TreasuryTransferInput,
  type TreasuryTransferType,
} from "../../transfers/treasuryTransfers";

export interface TransferFormValue {
  type: TreasuryTransferType;
  date: string;
  // As typed: the field is empty while the amount is 0.
  amountText: string;
  reference: string;
  fromBankId: number | "";
  toBankId: number | "";
}

// Negatives are read so that the amount's own refusal names them; empty or unreadable counts as 0.
const SIGNED = { negative: true };
export function transferAmount(value: TransferFormValue): number {
  return readTypedAmount(value.amountText, SIGNED) ?? 0;
}

// Why the amount cannot be sent: a text the typed-number rule refuses, or no positive amount.
export function transferAmountRefusal(value: TransferFormValue): string | null {
  const unreadable = typedNumberRefusal(value.amountText, SIGNED);
  if (unreadable) return unreadable;
  return positiveAmount(transferAmount(value)) === null ? "Indiquez un montant positif." : null;
}

// What the form sends: both account choices whatever the type, hidden lists included.
export function transferInputOf(value: TransferFormValue): TreasuryTransferInput {
  return {
    type: value.type,
    date: value.date,
    amount: transferAmount(value),
    reference: value.reference.trim() || undefined,
    fromBankId: value.fromBankId === "" ? undefined : value.fromBankId,
    toBankId: value.toBankId === "" ? undefined : value.toBankId,
  };
}

const TYPES = Object.entries(treasuryTransferTypeLabels) as [TreasuryTransferType, string][];

const usesSource = (type: TreasuryTransferType) => type === "bank_to_caisse" || type === "bank_to_bank";
const usesDestination = (type: TreasuryTransferType) => type === "caisse_to_bank" || type === "bank_to_bank";

// The fields of a transfer, for the new-transfer form and the change dialog. A list that the
// chosen type hides keeps its choice.
export function TransferFields({
  idPrefix,
  value,
  onChange,
  bankAccounts,
}: {
  idPrefix: string;
  value: TransferFormValue;
  onChange: (value: TransferFormValue) => void;
  bankAccounts: BankAccount[];
}) {
  const set = <K extends keyof TransferFormValue>(key: K, next: TransferFormValue[K]) => onChange({ ...value, [key]: next });
  const accountList = (key: "fromBankId" | "toBankId", label: string) => (
    <div className="space-y-1">
      <Label htmlFor={`${idPrefix}-${key}`}>{label}</Label>
      <BankAccountSelect
        id={`${idPrefix}-${key}`}
        value={value[key]}
        onChange={(next) => set(key, next)}
        bankAccounts={bankAccounts}
        placeholder="Sélectionner…"
      />
    </div>
  );
  return (
    <div className="space-y-3">
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-type`}>Type *</Label>
        <NativeSelect
          id={`${idPrefix}-type`}
          value={value.type}
          onChange={(event) => set("type", event.target.value as TreasuryTransferType)}
        >
          {TYPES.map(([type, label]) => (
            <option key={type} value={type}>
              {label}
            </option>
          ))}
        </NativeSelect>
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-date`}>Date *</Label>
        <DatePicker id={`${idPrefix}-date`} value={value.date} onChange={(next) => set("date", next)} allowClear={false} />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-amount`}>Montant (TND) *</Label>
        <DecimalInput
          negative
          id={`${idPrefix}-amount`}
          value={value.amountText}
          onChange={(event) => set("amountText", event.target.value)}
        />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-reference`}>Référence</Label>
        <Input id={`${idPrefix}-reference`} value={value.reference} onChange={(event) => set("reference", event.target.value)} />
      </div>
      {usesSource(value.type) && accountList("fromBankId", "Compte bancaire source *")}
      {usesDestination(value.type) && accountList("toBankId", "Compte bancaire destination *")}
    </div>
  );
}
