import { Banknote, Building2, CreditCard, FileText, type LucideIcon } from "lucide-react";
import { ChoiceButtons } from "../../../kit/choiceButtons";
import { Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { bank_accounts } from "../../../data/records";
import type { ReadState } from "../../../kit/useRead";
import { BankAccountSelect } from "../BankAccountSelect";
import { outgoingPaymentMethodOptions, type OutgoingPaymentMethod } from "./outgoingPayment";

const ICONS: Record<OutgoingPaymentMethod, LucideIcon> = { cash: Banknote, transfer: Building2, check: CreditCard, traite: FileText };
const CHOICES = outgoingPaymentMethodOptions.map((option) => ({ ...option, Icon: ICONS[option.value] }));

export interface OutgoingPaymentFieldsProps {
  method: string;
  onMethodChange: (method: OutgoingPaymentMethod) => void;
  bankAccounts: Pick<bank_accounts, "id" | "account_name" | "bank_name" | "account_number">[];
  /** The read of `bankAccounts`: when it failed, its reason stands in place of the account choice. */
  accountsRead?: ReadState;
  bankAccountId: number | "";
  onBankAccountIdChange: (id: number | "") => void;
  ccb: string;
  onCcbChange: (ccb: string) => void;
  reference: string;
  onReferenceChange: (reference: string) => void;
  echeance: string;
  onEcheanceChange: (date: string) => void;
  fieldIdPrefix?: string;
}

// Controlled through and through: the owner keeps every value, and cash only hides the four
// fields, whose values stay with the owner.
export function OutgoingPaymentFields(props: OutgoingPaymentFieldsProps) {
  const prefix = props.fieldIdPrefix ?? "dep-pay";
  const chooseAccount = (id: number | "") => {
    const account = props.bankAccounts.find((candidate) => candidate.id === id);
    props.onBankAccountIdChange(account ? account.id : "");
    props.onCcbChange(account ? (account.account_number ?? "").trim() : "");
  };
  return (
    <div className="space-y-3">
      <div className="space-y-1">
        <Label>Mode de paiement *</Label>
        <ChoiceButtons
          choices={CHOICES}
          value={props.method}
          onChange={props.onMethodChange}
          selectedClassName="border-primary bg-primary/10 font-medium text-primary"
        />
      </div>
      {props.method !== "cash" && (
        <>
          <div className="space-y-1">
            <Label htmlFor={`${prefix}-account`}>Compte bancaire *</Label>
            <BankAccountSelect
              id={`${prefix}-account`}
              value={props.bankAccountId}
              onChange={chooseAccount}
              bankAccounts={props.bankAccounts}
              accountsRead={props.accountsRead}
              placeholder="Sélectionner…"
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor={`${prefix}-ccb`}>{props.method === "check" ? "CCB N°" : "CCB N° *"}</Label>
            <Input
              id={`${prefix}-ccb`}
              placeholder="Rempli automatiquement depuis le compte"
              value={props.ccb}
              onChange={(event) => props.onCcbChange(event.target.value)}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor={`${prefix}-reference`}>Référence *</Label>
            <Input id={`${prefix}-reference`} value={props.reference} onChange={(event) => props.onReferenceChange(event.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor={`${prefix}-echeance`}>Échéance *</Label>
            <DatePicker id={`${prefix}-echeance`} value={props.echeance} onChange={props.onEcheanceChange} allowClear={false} />
          </div>
        </>
      )}
    </div>
  );
}
