import { useEffect, useState } from "react";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import { deleteTreasuryTransfer, type TreasuryTransferRow } from "../../transfers/treasuryTransfers";
import { FormError } from "../FormError";
import { transferTypeLabel } from "./transferPreview";
import { failureText } from "../../../host/failureText";

export function TransferDeleteDialog({
  transfer,
  onClose,
  onDeleted,
}: {
  transfer: TreasuryTransferRow | null;
  onClose: () => void;
  onDeleted: () => void;
}) {
  const [error, setError] = useState("");
  const [deleting, setDeleting] = useState(false);
  useEffect(() => setError(""), [transfer]);
  if (!transfer) return null;

  // The service raises no refusal of its own: any failure is the host's.
  const remove = async () => {
    setDeleting(true);
    try {
      await deleteTreasuryTransfer(transfer.id);
      onDeleted();
    } catch (failure) {
      console.error("Error deleting treasury transfer:", failure);
      setError(failureText(failure, "Erreur lors de la suppression."));
    } finally {
      setDeleting(false);
    }
  };

  const summary: [string, string][] = [
    ["Type", transferTypeLabel(transfer.transfer_type)],
    ["Date", formatDate(transfer.date)],
    ["Montant", formatAmount(transfer.amount)],
  ];
  return (
    <Dialog open onOpenChange={(open) => !open && !deleting && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Supprimer ce mouvement ?</DialogTitle>
          <DialogDescription>
            Le mouvement et son impact sur les soldes (caisse / banque) seront annulés. Cette action est irréversible.
          </DialogDescription>
        </DialogHeader>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 rounded-md border p-3 text-sm">
          {summary.map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd className="font-medium">{value}</dd>
            </div>
          ))}
        </dl>
        <FormError text={error} />
        <DialogFooter>
          <Button variant="outline" disabled={deleting} onClick={onClose}>
            Annuler
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={() => void remove()}>
            {deleting ? "Suppression…" : "Supprimer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
