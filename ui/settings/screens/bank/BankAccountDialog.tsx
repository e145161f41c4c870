// The form of one bank account, new or changed; a refusal of the service keeps it open.
import { useState } from "react";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "../../../kit";
import {
  bankAccountTypeLabels,
  createBankAccount,
  updateBankAccount,
  type BankAccount,
  type BankAccountType,
} from "../../../treasury/cash/bankAccounts";
import { failureText } from "../../../host/failureText";

export interface BankAccountDialogProps {
  // The account changed, or null for a new one.
  account: BankAccount | null;
  onClose: () => void;
  onSaved: () => void;
}

interface Draft {
  account_name: string;
  bank_name: string;
  account_number: string;
  account_holder: string;
  account_type: BankAccountType;
  starting_balance: string;
}

function draftOf(account: BankAccount | null): Draft {
  return {
    account_name: account?.account_name ?? "",
    bank_name: account?.bank_name ?? "",
    account_number: account?.account_number ?? "",
    account_holder: account?.account_holder ?? "",
    account_type: account?.account_type ?? "associe",
    starting_balance: String(account?.starting_balance ?? 0),
  };
}

const TEXT_FIELDS: { key: "account_name" | "bank_name" | "account_number" | "account_holder"; label: string; placeholder?: string }[] = [
  { key: "account_name", label: "Nom du compte *", placeholder: "ex. Compte principal" },
  { key: "bank_name", label: "Banque *" },
  { key: "account_number", label: "Numéro de compte *" },
  { key: "account_holder", label: "Titulaire *" },
];

export function BankAccountDialog({ account, onClose, onSaved }: BankAccountDialogProps) {
  const [draft, setDraft] = useState(() => draftOf(account));
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  const save = async () => {
    if (TEXT_FIELDS.some(({ key }) => draft[key].trim() === "")) {
      setError("Remplissez tous les champs.");
      return;
    }
    // Empty counts as 0; a negative is read, for its own refusal below.
    const unreadable = typedNumberRefusal(draft.starting_balance, { negative: true });
    if (unreadable) {
      setError(unreadable);
      return;
    }
    const balance = readTypedAmount(draft.starting_balance, { negative: true }) ?? 0;
    if (balance < 0) {
      setError("La somme de départ doit être positive ou nulle.");
      return;
    }
    setError("");
    setSaving(true);
    const input = { ...draft, starting_balance: balance };
    try {
      if (account) await updateBankAccount(account.id, input);
      else await createBankAccount(input);
      onSaved();
    } catch (failure) {
      setError(failureText(failure, "Erreur"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{account ? "Modifier le compte" : "Nouveau compte bancaire"}</DialogTitle>
          <DialogDescription>Renseignez les informations du compte.</DialogDescription>
        </DialogHeader>
        {error ? <p className="text-sm text-red-600">{error}</p> : null}
        <div className="space-y-3">
          {TEXT_FIELDS.map(({ key, label, placeholder }) => (
            <div key={key} className="space-y-1">
              <Label htmlFor={`bank-${key}`}>{label}</Label>
              <Input
                id={`bank-${key}`}
                placeholder={placeholder}
                className={key === "account_number" ? "font-mono" : undefined}
                value={draft[key]}
                onChange={(event) => setDraft({ ...draft, [key]: event.target.value })}
              />
            </div>
          ))}
          <div className="space-y-1">
            <Label htmlFor="bank-account_type">Type *</Label>
            <select
              id="bank-account_type"
              className="h-10 w-full rounded-md border border-input bg-background px-3 text-sm"
              value={draft.account_type}
              onChange={(event) => setDraft({ ...draft, account_type: event.target.value as BankAccountType })}
            >
              <option value="manager">{bankAccountTypeLabels.manager}</option>
              <option value="associe">{bankAccountTypeLabels.associe}</option>
            </select>
          </div>
          <div className="space-y-1">
            <Label htmlFor="bank-starting_balance">Somme de départ *</Label>
            <DecimalInput
              id="bank-starting_balance"
              negative
              value={draft.starting_balance}
              onChange={(event) => setDraft({ ...draft, starting_balance: event.target.value })}
            />
          </div>
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            Annuler
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()}>
            Enregistrer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
