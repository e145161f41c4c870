import { Banknote, Building2, CreditCard, type LucideIcon } from "lucide-react";
import { ChoiceButtons } from "../../../kit/choiceButtons";
import { Input, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import type { bank_accounts } from "../../../data/records";
import type { ReadState } from "../../../kit/useRead";
import { incomingPaymentMethodOptions, type IncomingPaymentValue } from "./incomingPayment";

const ICONS: Record<string, LucideIcon> = { banknote: Banknote, "credit-card": CreditCard, "building-2": Building2 };
const CHOICES = incomingPaymentMethodOptions.map((option) => ({ ...option, Icon: ICONS[option.icon] }));

// Literal class names per tone, so that the style build keeps them.
const SELECTED = {
  blue: "border-blue-500 bg-blue-50 text-blue-700",
  amber: "border-amber-500 bg-amber-50 text-amber-700",
} as const;

export interface IncomingPaymentFieldsProps {
  value: IncomingPaymentValue;
  onChange: (value: IncomingPaymentValue) => void;
  bankAccounts: Pick<bank_accounts, "id" | "account_name" | "bank_name">[];
  /** The read of `bankAccounts`: when it failed, its reason stands in place of the account choice. */
  accountsRead?: ReadState;
  tone?: keyof typeof SELECTED;
}

// The method and its details; every edit hands over the whole value with one property changed, so
// details typed under another method stay in it.
export function IncomingPaymentFields({ value, onChange, bankAccounts, accountsRead, tone = "blue" }: IncomingPaymentFieldsProps) {
  const set = <K extends keyof IncomingPaymentValue>(key: K, next: IncomingPaymentValue[K]) => onChange({ ...value, [key]: next });
  const text = (key: "reference" | "bank" | "ccb", label: string, id: string) => (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} value={value[key]} onChange={(event) => set(key, event.target.value)} />
    </div>
  );
  const dueDate = (
    <div className="space-y-1">
      <Label htmlFor="incoming-due-date">Échéance *</Label>
      <DatePicker id="incoming-due-date" value={value.dueDate} onChange={(next) => set("dueDate", next)} allowClear={false} />
    </div>
  );
  return (
    <div className="space-y-3">
      <div className="space-y-1">
        <Label>Mode de paiement *</Label>
        <ChoiceButtons
          choices={CHOICES}
          value={value.method}
          onChange={(method) => set("method", method)}
          selectedClassName={SELECTED[tone]}
          stacked
        />
      </div>
      {value.method === "transfer" && (
        <>
          {text("reference", "Référence *", "incoming-reference")}
          {text("bank", "Banque *", "incoming-bank")}
          <div className="space-y-1">
            <Label htmlFor="incoming-account">Compte bancaire destination *</Label>
            {accountsRead?.failure != null ? (
              <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />
            ) : (
              <NativeSelect
                id="incoming-account"
                value={value.bankDestinationId === "" ? "" : String(value.bankDestinationId)}
                onChange={(event) => set("bankDestinationId", event.target.value === "" ? "" : Number(event.target.value))}
              >
                <option value="">Sélectionner...</option>
                {bankAccounts.map((account) => (
                  <option key={account.id} value={String(account.id)}>
                    {`${account.account_name} - ${account.bank_name}`}
                  </option>
                ))}
              </NativeSelect>
            )}
          </div>
        </>
      )}
      {value.method === "check" && (
        <>
          {text("reference", "Référence *", "incoming-reference")}
          {dueDate}
          {text("ccb", "CCB", "incoming-ccb")}
          {text("bank", "Banque *", "incoming-bank")}
        </>
      )}
      {value.method === "traite" && (
        <>
          {text("reference", "Référence *", "incoming-reference")}
          {dueDate}
        </>
      )}
    </div>
  );
}
