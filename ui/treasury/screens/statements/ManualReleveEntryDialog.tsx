import { useCallback, useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { toMillimes } from "../../../data/money";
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
  NativeSelect,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import type { MovementType } from "../../cash/movements";
import {
  createManualReleveEntry,
  getManualReleveEntry,
  updateManualReleveEntry,
  type ReleveScope,
} from "../../statements/manualReleveEntries";
import type { StatementBankAccount } from "../../statements/statementTexts";
import { FormError } from "../FormError";
import { failureText } from "../../../host/failureText";

export type StatementAccountChoice = StatementBankAccount;

export interface ManualReleveEntryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  scope: ReleveScope;
  bankId: number | "";
  banks?: StatementAccountChoice[];
  requireBankPick: boolean;
  editEntryId: number | null;
  onSaved: () => void;
}

// Negatives are read so that the amount's own refusal names them; empty counts as 0.
const SIGNED = { negative: true };
const amountOf = (text: string) => readTypedAmount(text, SIGNED) ?? 0;

// Creates or changes one manual statement line; a change keeps the line's account.
export function ManualReleveEntryDialog({
  open,
  onOpenChange,
  scope,
  bankId,
  banks = [],
  requireBankPick,
  editEntryId,
  onSaved,
}: ManualReleveEntryDialogProps) {
  const [date, setDate] = useState(toLocalIsoDate());
  const [partie, setPartie] = useState("");
  const [libelle, setLibelle] = useState("");
  const [direction, setDirection] = useState<MovementType>("credit");
  // The typed text, so that "0." can be typed on the way to "0.5"; it reads as 0 while empty.
  const [amountText, setAmountText] = useState("");
  const [account, setAccount] = useState<number | "">("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    if (!open) return;
    setError("");
    if (editEntryId !== null) return;
    setDate(toLocalIsoDate());
    setPartie("");
    setLibelle("");
    setDirection("credit");
    setAmountText("");
    setAccount(bankId);
  }, [open, editEntryId, bankId]);

  // The line to change, read at each opening. Until it is read the form is not shown, so that what
  // another line left in it is never saved over this one.
  const readEntry = useCallback(async () => (open && editEntryId !== null ? getManualReleveEntry(editEntryId) : null), [open, editEntryId]);
  const entryRead = useRead(readEntry, null, "the statement line");
  const entry = entryRead.value;
  const entryPending = editEntryId !== null && (entryRead.loading || entryRead.failure !== null);
  useEffect(() => {
    if (!entry) return;
    setDate((entry.date ?? "").slice(0, 10));
    setPartie(entry.partie);
    setLibelle(entry.libelle);
    setDirection(entry.movement_type === "debit" ? "debit" : "credit");
    setAmountText(entry.amount ? String(entry.amount) : "");
    setAccount(entry.bank_account_id ?? "");
  }, [entry]);

  const save = async () => {
    const unreadable = typedNumberRefusal(amountText, SIGNED);
    const amount = amountOf(amountText);
    if (unreadable || toMillimes(amount) <= 0) {
      setError(unreadable ?? "Le montant doit être positif.");
      return;
    }
    setSaving(true);
    setError("");
    try {
      if (editEntryId !== null) {
        await updateManualReleveEntry({ id: editEntryId, date, partie, libelle, movementType: direction, amount });
      } else {
        const chosen = scope === "bank" ? (requireBankPick ? account : bankId) : "";
        await createManualReleveEntry({
          scope,
          bankAccountId: chosen === "" ? null : chosen,
          date,
          partie,
          libelle,
          movementType: direction,
          amount,
        });
      }
      onSaved();
      onOpenChange(false);
    } catch (failure) {
      setError(failureText(failure, "Erreur lors de l'enregistrement."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{editEntryId !== null ? "Modifier la ligne" : "Ajouter une ligne au relevé"}</DialogTitle>
          <DialogDescription>La ligne met à jour le solde de trésorerie (caisse ou compte bancaire).</DialogDescription>
        </DialogHeader>
        {editEntryId !== null && entryRead.failure !== null ? (
          <ReadFailure reason={entryRead.failure} onRetry={entryRead.reload} />
        ) : entryPending ? (
          <p className="text-sm text-muted-foreground">Chargement…</p>
        ) : (
          <div className="space-y-3">
            {scope === "bank" && requireBankPick && (
              <div className="space-y-1">
                <Label htmlFor="releve-line-account">Compte bancaire *</Label>
                <NativeSelect
                  id="releve-line-account"
                  value={account === "" ? "" : String(account)}
                  onChange={(event) => setAccount(event.target.value === "" ? "" : Number(event.target.value))}
                >
                  <option value="">Sélectionner…</option>
                  {banks.map((bank) => (
                    <option key={bank.id} value={String(bank.id)}>
                      {`${bank.bank_name} — ${bank.account_name}`}
                    </option>
                  ))}
                </NativeSelect>
              </div>
            )}
            <div className="space-y-1">
              <Label htmlFor="releve-line-date">Date *</Label>
              <DatePicker id="releve-line-date" value={date} onChange={setDate} allowClear={false} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="releve-line-partie">Partie prenante ou versante *</Label>
              <Input
                id="releve-line-partie"
                placeholder="Ex: Banque, Client…"
                value={partie}
                onChange={(event) => setPartie(event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="releve-line-libelle">Libellé *</Label>
              <Input
                id="releve-line-libelle"
                placeholder="Description du mouvement"
                value={libelle}
                onChange={(event) => setLibelle(event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="releve-line-direction">Sens *</Label>
              <NativeSelect
                id="releve-line-direction"
                value={direction}
                onChange={(event) => setDirection(event.target.value === "debit" ? "debit" : "credit")}
              >
                <option value="credit">Crédit (entrée)</option>
                <option value="debit">Débit (sortie)</option>
              </NativeSelect>
            </div>
            <div className="space-y-1">
              <Label htmlFor="releve-line-amount">Montant (TND) *</Label>
              <DecimalInput
                negative
                id="releve-line-amount"
                value={amountText}
                onChange={(event) => setAmountText(event.target.value)}
              />
            </div>
            <FormError text={error} />
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button disabled={saving || entryPending} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
