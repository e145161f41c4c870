import { useCallback, useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Label } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { listExpenseLabelChoices } from "../../expenses/expenseLabels";
import { depenseKindLabels, listExpensesForExport, type DepenseKind } from "../../expenses/expenses";
import { exportExpensesToExcel } from "../../expenses/expenseWorkbook";
import { failureText } from "../../../host/failureText";
import { ExportPeriodDialog } from "../ExportPeriodDialog";

const NO_CHOICES: string[] = [];

export interface ExpensesExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  initialDateFrom: string;
  initialDateTo: string;
}

function firstDayOfMonth(): string {
  return `${toLocalIsoDate().slice(0, 8)}01`;
}

// Toggles an entry; a newly ticked one goes last, so the chosen labels keep their ticking order.
function toggled<T>(list: T[], value: T): T[] {
  return list.includes(value) ? list.filter((item) => item !== value) : [...list, value];
}

// The period and the optional kinds and labels of an export of expenses to Excel.
export function ExpensesExportDialog({ open, onOpenChange, initialDateFrom, initialDateTo }: ExpensesExportDialogProps) {
  const [dateFrom, setDateFrom] = useState("");
  const [dateTo, setDateTo] = useState("");
  const [kinds, setKinds] = useState<DepenseKind[]>([]);
  const [labels, setLabels] = useState<string[]>([]);
  // The label choices, read at each opening; a failed read says so where they would be listed.
  const readChoices = useCallback(async () => (open ? listExpenseLabelChoices() : NO_CHOICES), [open]);
  const choicesRead = useRead(readChoices, NO_CHOICES, "expense label choices");
  const choices = choicesRead.value;
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open) return;
    setDateFrom(initialDateFrom || firstDayOfMonth());
    setDateTo(initialDateTo || toLocalIsoDate());
    setKinds([]);
    setLabels([]);
  }, [open, initialDateFrom, initialDateTo]);

  const exportNow = async () => {
    if (!dateFrom || !dateTo) {
      await showMessage("Veuillez renseigner les dates de début et de fin.");
      return;
    }
    if (dateFrom > dateTo) {
      await showMessage("La date de début doit être antérieure ou égale à la date de fin.");
      return;
    }
    setBusy(true);
    try {
      const rows = await listExpensesForExport({
        dateFrom,
        dateTo,
        systemLibelles: kinds.length ? kinds : undefined,
        manualLibelles: labels.length ? labels : undefined,
      });
      if (rows.length === 0) {
        await showMessage("Aucune dépense pour cette période et ces filtres.");
        return;
      }
      const names = [
        ...depenseKindLabels.filter(([kind]) => kinds.includes(kind)).map(([, label]) => label),
        ...labels,
      ];
      if (await exportExpensesToExcel(rows, dateFrom, dateTo, names.length ? names : undefined)) onOpenChange(false);
    } catch (failure) {
      console.error("Expense export failed:", failure);
      await showMessage(`Erreur lors de l'export : ${failureText(failure)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <ExportPeriodDialog
      open={open}
      onOpenChange={onOpenChange}
      busy={busy}
      dateFrom={dateFrom}
      dateTo={dateTo}
      onDateFrom={setDateFrom}
      onDateTo={setDateTo}
      onExport={() => void exportNow()}
    >
      <div className="space-y-1">
        <Label>Filtrer par libellé (optionnel)</Label>
        <p className="text-xs text-muted-foreground">Sans sélection, toutes les dépenses de la période sont exportées.</p>
        <div className="max-h-48 space-y-1 overflow-y-auto rounded-md border p-2">
          {depenseKindLabels.map(([kind, label]) => (
            <label key={kind} className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={kinds.includes(kind)} onChange={() => setKinds((list) => toggled(list, kind))} />
              {label}
            </label>
          ))}
          {choicesRead.failure !== null ? (
            <ReadFailure reason={choicesRead.failure} onRetry={choicesRead.reload} />
          ) : choicesRead.loading ? (
            <p className="text-sm text-muted-foreground">Chargement…</p>
          ) : (
            choices.map((choice) => (
              <label key={choice} className="flex items-center gap-2 text-sm">
                <input type="checkbox" checked={labels.includes(choice)} onChange={() => setLabels((list) => toggled(list, choice))} />
                {choice}
              </label>
            ))
          )}
        </div>
      </div>
    </ExportPeriodDialog>
  );
}
