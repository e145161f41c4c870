import { useEffect, useState } from "react";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import { deleteReglement } from "../../payments/reglementChanges";
import type { ReglementListRow } from "../../payments/reglementList";
import { paymentMethodLabel } from "./reglementFilters";
import { failureText } from "../../../host/failureText";

function summaryOf(row: ReglementListRow): [string, string][] {
  const lines: [string, string][] = [
    ["Client", row.client_name],
    ["Date", formatDate(row.date)],
    ["Montant", formatAmount(row.amount)],
    ["Mode", paymentMethodLabel(row.payment_method)],
  ];
  if (row.invoice_number) lines.push(["Facture liée", row.invoice_number]);
  else if (row.order_number) lines.push(["BC lié", row.order_number]);
  else if (row.type === "avance") lines.push(["Type", "Avance client"]);
  return lines;
}

export function ReglementDeleteDialog({ row, onClose, onDeleted }: { row: ReglementListRow | null; onClose: () => void; onDeleted: () => void }) {
  const [error, setError] = useState("");
  const [deleting, setDeleting] = useState(false);
  useEffect(() => setError(""), [row]);
  if (!row) return null;

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteReglement(row.id);
      onDeleted();
    } catch (failure) {
      console.error("Error deleting reglement:", failure);
      setError(failureText(failure, "Erreur lors de la suppression du règlement."));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !deleting && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Supprimer ce règlement ?</DialogTitle>
          <DialogDescription>
            Cette action annulera l&apos;effet du règlement sur la facture, la trésorerie (caisse / banque / relevé) et le portefeuille le cas
            échéant. Elle est irréversible.
          </DialogDescription>
        </DialogHeader>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 rounded-md border p-3 text-sm">
          {summaryOf(row).map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd className="font-medium">{value}</dd>
            </div>
          ))}
        </dl>
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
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
