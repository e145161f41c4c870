import { useState } from "react";
import { Trash2 } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { formatDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import type { OpeningEngagementRow, OpeningInstrumentRow } from "../../opening/openingSituation";
import { failureText } from "../../../host/failureText";

export type OpeningKind = "portefeuille" | "engagement";

const KIND_NAMES: Record<OpeningKind, string> = { portefeuille: "Vers portefeuille", engagement: "Insertion engagement bancaire" };

export function OpeningDeleteDialog({
  kind,
  row,
  onDelete,
  onClose,
}: {
  kind: OpeningKind;
  row: OpeningInstrumentRow | OpeningEngagementRow;
  onDelete: () => Promise<void>;
  onClose: () => void;
}) {
  const [deleting, setDeleting] = useState(false);
  const confirm = async () => {
    setDeleting(true);
    try {
      await onDelete();
    } catch (failure) {
      await showMessage(failureText(failure, "Erreur lors de la suppression."));
    } finally {
      setDeleting(false);
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && !deleting && onClose()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2 text-destructive">
            <Trash2 className="h-5 w-5" aria-hidden="true" />
            Supprimer cette opération ?
          </DialogTitle>
          <DialogDescription>
            Êtes-vous sûr de vouloir supprimer définitivement cette opération <strong>{KIND_NAMES[kind]}</strong> ?
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-1 rounded-md border bg-muted/50 p-3 text-sm">
          <div>
            {kind === "portefeuille" ? "Client : " : "Partie prenante : "}
            {row.client_name}
          </div>
          <div>
            Instrument : {row.type === "check" ? "Chèque" : "Traite"} n° {row.reference}
          </div>
          <div>
            Montant : <strong>{formatAmount(row.amount)}</strong>
          </div>
          <div>Date : {formatDate(row.payment_date)}</div>
        </div>
        {row.status === "encaisse" && (
          <p role="alert" className="rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-800">
            ⚠️ Cet instrument a déjà généré un mouvement de relevé (caisse ou banque). Ce mouvement sera également supprimé définitivement du
            relevé.
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={deleting} onClick={onClose}>
            Annuler
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={() => void confirm()}>
            {deleting ? "Suppression…" : "Supprimer définitivement"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
