import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import type { BankAccount } from "../../cash/bankAccounts";
import { updateTreasuryTransfer, type TreasuryTransferRow, type TreasuryTransferType } from "../../transfers/treasuryTransfers";
import { FormError } from "../FormError";
import { TransferFields, transferAmountRefusal, transferInputOf, type TransferFormValue } from "./TransferFields";
import { failureText } from "../../../host/failureText";

function formOf(transfer: TreasuryTransferRow): TransferFormValue {
  return {
    type: transfer.transfer_type as TreasuryTransferType,
    date: (transfer.date ?? "").slice(0, 10) || toLocalIsoDate(),
    amountText: Number(transfer.amount) ? String(transfer.amount) : "",
    reference: transfer.reference ?? "",
    fromBankId: transfer.from_bank_account_id ?? "",
    toBankId: transfer.to_bank_account_id ?? "",
  };
}

// Changes every field of a transfer, its type included; its legs are written afresh.
export function TransferEditDialog({
  transfer,
  bankAccounts,
  onClose,
  onSaved,
}: {
  transfer: TreasuryTransferRow | null;
  bankAccounts: BankAccount[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState<TransferFormValue | null>(null);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(transfer ? formOf(transfer) : null);
    setError("");
  }, [transfer]);

  if (!transfer || !form) return null;

  const save = async () => {
    const refusal = transferAmountRefusal(form);
    if (refusal) {
      setError(refusal);
      return;
    }
    setSaving(true);
    try {
      await updateTreasuryTransfer(transfer.id, transferInputOf(form));
      onSaved();
    } catch (failure) {
      console.error("Error updating treasury transfer:", failure);
      setError(failureText(failure, "Erreur lors de la modification."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Modifier le mouvement</DialogTitle>
          <DialogDescription>Le mouvement et les soldes de la source / destination seront recalculés.</DialogDescription>
        </DialogHeader>
        <TransferFields idPrefix="transfer-edit" value={form} onChange={setForm} bankAccounts={bankAccounts} />
        <FormError text={error} />
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? "Enregistrement…" : "Enregistrer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
