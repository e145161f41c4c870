import { useEffect, useState } from "react";
import { FileDown } from "lucide-react";
import { message as showMessage } from "../../../host/dialog";
import { Button } from "../../../kit";
import { buildAllBanksStatement, buildBankStatement, buildCaisseStatement } from "../../statements/statements";
import { exportStatementToExcel, statementFileName, type StatementKind } from "../../statements/statementWorkbook";
import { failureText } from "../../../host/failureText";
import { ExportPeriodDialog } from "../ExportPeriodDialog";

export interface StatementExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  kind: StatementKind;
  initialDateFrom: string;
  initialDateTo: string;
  bankId?: number | "" | null;
}

// The period of a statement export; it starts as the page's and may differ from it.
export function StatementExportDialog({ open, onOpenChange, kind, initialDateFrom, initialDateTo, bankId }: StatementExportDialogProps) {
  const [dateFrom, setDateFrom] = useState(initialDateFrom);
  const [dateTo, setDateTo] = useState(initialDateTo);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open) return;
    setDateFrom(initialDateFrom);
    setDateTo(initialDateTo);
  }, [open, initialDateFrom, initialDateTo]);

  const exportNow = async () => {
    const account = typeof bankId === "number" ? bankId : null;
    if (kind === "par-ccb" && account === null) {
      await showMessage("Veuillez sélectionner un compte bancaire (CCB) avant l'export.");
      return;
    }
    if (dateFrom > dateTo) {
      await showMessage("La date de début doit être antérieure ou égale à la date de fin.");
      return;
    }
    setBusy(true);
    try {
      const result =
        kind === "caisse"
          ? await buildCaisseStatement(dateFrom, dateTo)
          : kind === "par-ccb"
            ? await buildBankStatement(account!, dateFrom, dateTo)
            : await buildAllBanksStatement(dateFrom, dateTo);
      if (await exportStatementToExcel(result, kind === "des-ccb", statementFileName(kind, dateFrom, dateTo))) onOpenChange(false);
    } catch (failure) {
      console.error("Statement export failed:", failure);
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
    />
  );
}

export function StatementExportButton({
  kind,
  dateFrom,
  dateTo,
  bankId,
}: {
  kind: StatementKind;
  dateFrom: string;
  dateTo: string;
  bankId?: number | "" | null;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="outline" onClick={() => setOpen(true)}>
        <FileDown aria-hidden="true" />
        Exporter vers Excel
      </Button>
      <StatementExportDialog
        open={open}
        onOpenChange={setOpen}
        kind={kind}
        initialDateFrom={dateFrom}
        initialDateTo={dateTo}
        bankId={bankId}
      />
    </>
  );
}
