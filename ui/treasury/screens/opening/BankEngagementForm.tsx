// A cheque or bill issued outside any expense, entering at the bank on its account.
import { useEffect, useState } from "react";
import { Button, DecimalInput, Input, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import type { BankAccount } from "../../cash/bankAccounts";
import { BankAccountSelect } from "../BankAccountSelect";
import type { ReadState } from "../../../kit/useRead";
import { createOpeningEngagement, updateOpeningEngagement, type OpeningEngagementRow } from "../../opening/openingSituation";
import { ErrorBox, SuccessBox } from "./FormBoxes";
import { InstrumentTypeToggle } from "./InstrumentTypeToggle";
import {
  bankEngagementFormValues,
  bankEngagementInput,
  checkBankEngagement,
  defaultBankEngagementValues,
  type BankEngagementFormValues,
} from "./openingForms";
import { useFormSave } from "./useFormSave";

export interface BankEngagementFormProps {
  accounts: BankAccount[];
  /** The read of `accounts`: when it failed, its reason stands in place of the account choice. */
  accountsRead?: ReadState;
  editing?: OpeningEngagementRow | null;
  onSaved: () => void;
  onCancel?: () => void;
}

export function BankEngagementForm({ accounts, accountsRead, editing, onSaved, onCancel }: BankEngagementFormProps) {
  const [values, setValues] = useState<BankEngagementFormValues>(() =>
    editing ? bankEngagementFormValues(editing) : defaultBankEngagementValues(),
  );
  const { saving, error, success, save } = useFormSave(Boolean(editing), onSaved, "Erreur lors de l'enregistrement Engagement Bancaire:");
  const set = (change: Partial<BankEngagementFormValues>) => setValues((current) => ({ ...current, ...change }));

  useEffect(() => {
    if (editing) setValues(bankEngagementFormValues(editing));
  }, [editing]);

  // Picking an account fills the CCB with its number; the empty entry leaves the CCB alone.
  const pickAccount = (id: number | "") => {
    if (id === "") {
      set({ bankAccountId: "" });
      return;
    }
    const account = accounts.find((a) => a.id === id);
    set({ bankAccountId: id, ccb: (account?.account_number ?? "").trim() });
  };

  const submit = () =>
    save(
      () => checkBankEngagement(values),
      () => {
        const input = bankEngagementInput(values, accounts);
        return editing ? updateOpeningEngagement(editing.id, input) : createOpeningEngagement(input);
      },
      () => setValues(defaultBankEngagementValues()),
    );

  const isCheck = values.type === "check";
  return (
    <form
      className="space-y-4"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="space-y-1">
        <Label htmlFor="engagement-party">Partie prenante *</Label>
        <Input
          id="engagement-party"
          placeholder="Bénéficiaire / créancier"
          value={values.partiePrenante}
          onChange={(event) => set({ partiePrenante: event.target.value })}
        />
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="engagement-date">Date *</Label>
          <DatePicker id="engagement-date" value={values.date} onChange={(date) => set({ date })} allowClear={false} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="engagement-amount">Montant (TND) *</Label>
          <DecimalInput
            negative
            id="engagement-amount"
            placeholder="0.000"
            value={values.amount}
            onChange={(event) => set({ amount: event.target.value })}
          />
        </div>
      </div>
      <div className="space-y-1">
        <Label htmlFor="engagement-account">Compte bancaire *</Label>
        <BankAccountSelect
          id="engagement-account"
          value={values.bankAccountId}
          onChange={pickAccount}
          bankAccounts={accounts}
          accountsRead={accountsRead}
          placeholder="Sélectionner un compte…"
        />
      </div>
      <InstrumentTypeToggle value={values.type} onChange={(type) => set({ type })} />
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="engagement-reference">Référence *</Label>
          <Input
            id="engagement-reference"
            placeholder="N° chèque / traite"
            value={values.reference}
            onChange={(event) => set({ reference: event.target.value })}
          />
        </div>
        <div className="space-y-1">
          <Label htmlFor="engagement-due-date">Échéance *</Label>
          <DatePicker id="engagement-due-date" value={values.dueDate} onChange={(dueDate) => set({ dueDate })} allowClear={false} />
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="engagement-bank">Banque (émetteur)</Label>
          <Input
            id="engagement-bank"
            placeholder="Nom de la banque (optionnel)"
            value={values.bank}
            onChange={(event) => set({ bank: event.target.value })}
          />
        </div>
        {isCheck && (
          <div className="space-y-1">
            <Label htmlFor="engagement-ccb">CCB</Label>
            <Input
              id="engagement-ccb"
              placeholder="Rempli auto depuis le compte"
              value={values.ccb}
              onChange={(event) => set({ ccb: event.target.value })}
            />
          </div>
        )}
      </div>
      {success && (
        <SuccessBox
          text={editing ? "Modifications enregistrées avec succès." : "Engagement enregistré avec succès — visible dans Trésorerie → Instruments en banque."}
        />
      )}
      {error && <ErrorBox text={error} />}
      <div className="flex justify-end gap-2">
        {editing && onCancel && (
          <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
            Annuler
          </Button>
        )}
        <Button type="submit" disabled={saving} className="bg-slate-800 hover:bg-slate-900">
          {saving ? "Enregistrement…" : editing ? "Enregistrer les modifications" : "Insérer l'engagement bancaire"}
        </Button>
      </div>
    </form>
  );
}
