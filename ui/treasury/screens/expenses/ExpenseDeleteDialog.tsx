import { useState } from "react";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../../kit";
import { deleteExpense, expenseDisplayFieldsOf, expenseDisplayLabel, type ExpenseListRow } from "../../expenses/expenses";
import { failureText } from "../../../host/failureText";

export function ExpenseDeleteDialog({ row, onClose, onDeleted }: { row: ExpenseListRow | null; onClose: () => void; onDeleted: () => void }) {
  const [deleting, setDeleting] = useState(false);
  if (!row) return null;

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteExpense(row.id);
      onDeleted();
    } catch (failure) {
      console.error("Error deleting expense:", failure);
      await showMessage(failureText(failure, "Erreur lors de la suppression."));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !deleting && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Supprimer la dépense</DialogTitle>
          <DialogDescription>Supprimer cette dépense ? Cette action est irréversible.</DialogDescription>
        </DialogHeader>
        <div className="space-y-1 rounded-md border bg-muted p-3 text-sm">
          <p>
            <span className="font-medium">Montant :</span> {formatAmount(row.montant_ttc)}
          </p>
          <p>
            <span className="font-medium">Libellé :</span> {expenseDisplayLabel(expenseDisplayFieldsOf(row))}
          </p>
        </div>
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
