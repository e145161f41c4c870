import { memo, useCallback, useState, type ReactNode } from "react";
import { FileSpreadsheet, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount, toMillimes } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { ReadFailure } from "../../../kit/readFailure";
import { deleteManualReleveEntry, type ReleveScope } from "../../statements/manualReleveEntries";
import { closingBalance, type StatementResult } from "../../statements/statements";
import type { StatementLine } from "../../statements/statementTexts";
import { ManualReleveEntryDialog, type StatementAccountChoice } from "./ManualReleveEntryDialog";
import { failureText } from "../../../host/failureText";

export interface StatementTableProps {
  title: string;
  subtitle?: string;
  result: StatementResult | null;
  loading: boolean;
  /** Why the statement could not be built, shown in place of its summary and lines; null once it was. */
  failure?: string | null;
  showCcbColumn: boolean;
  manualScope?: ReleveScope;
  manualBankId?: number | "";
  manualRequireBankPick?: boolean;
  banks?: StatementAccountChoice[];
  onRefresh?: () => void;
  // The page's filter bar, between the heading and the summary.
  children?: ReactNode;
}

const amountText = (amount: number) => (toMillimes(amount) > 0 ? formatAmount(amount) : "—");

function Figure({ caption, value, className }: { caption: string; value: string; className?: string }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{caption}</div>
      <div className={`font-semibold ${className ?? ""}`}>{value}</div>
    </div>
  );
}

interface LineRowProps extends LongTableRowProps {
  line: StatementLine;
  showCcbColumn: boolean;
  manualOffered: boolean;
  onEdit: (entryId: number) => void;
  onDelete: (line: StatementLine) => void;
}

const LineRow = memo(function LineRow({ line, showCcbColumn, manualOffered, onEdit, onDelete, ...rowProps }: LineRowProps) {
  const entryId = line.manualEntryId;
  return (
    <TableRow {...rowProps}>
      <TableCell>{formatDate(line.date)}</TableCell>
      {showCcbColumn && <TableCell>{line.compteBancaire ?? "—"}</TableCell>}
      <TableCell>{line.partie}</TableCell>
      <TableCell>{line.libelle}</TableCell>
      <TableCell className="text-right">{amountText(line.debit)}</TableCell>
      <TableCell className="text-right">{amountText(line.credit)}</TableCell>
      {manualOffered && (
        <TableCell className="text-right">
          {entryId !== undefined && (
            <div className="flex justify-end gap-1">
              <Button variant="ghost" size="icon" title="Modifier" aria-label="Modifier" onClick={() => onEdit(entryId)}>
                <Pencil aria-hidden="true" />
              </Button>
              <Button variant="ghost" size="icon" title="Supprimer" aria-label="Supprimer" onClick={() => onDelete(line)}>
                <Trash2 className="text-destructive" aria-hidden="true" />
              </Button>
            </div>
          )}
        </TableCell>
      )}
    </TableRow>
  );
});

const lineKey = (line: StatementLine) => line.id;

// One statement: its heading, the period's summary and its lines; while access is granted, the
// manual lines can be added, changed and deleted from here.
export function StatementTable({
  title,
  subtitle,
  result,
  loading,
  failure = null,
  showCcbColumn,
  manualScope,
  manualBankId,
  manualRequireBankPick = false,
  banks = [],
  onRefresh,
  children,
}: StatementTableProps) {
  const { isAccessGranted } = useAccess();
  const manualOffered = isAccessGranted && manualScope !== undefined && onRefresh !== undefined;
  const [lineDialogOpen, setLineDialogOpen] = useState(false);
  const [editEntryId, setEditEntryId] = useState<number | null>(null);
  const [pendingDelete, setPendingDelete] = useState<StatementLine | null>(null);
  const [deleting, setDeleting] = useState(false);

  const openLineDialog = useCallback((entryId: number | null) => {
    setEditEntryId(entryId);
    setLineDialogOpen(true);
  }, []);

  const confirmDelete = async () => {
    if (pendingDelete?.manualEntryId === undefined) return;
    setDeleting(true);
    try {
      await deleteManualReleveEntry(pendingDelete.manualEntryId);
      setPendingDelete(null);
      onRefresh?.();
    } catch (failure) {
      console.error("Failed to delete the statement line:", failure);
      await showMessage(failureText(failure, "Erreur lors de la suppression."));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <div className="space-y-6">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="flex items-center gap-2 text-3xl font-bold">
            <FileSpreadsheet className="h-8 w-8 text-primary" aria-hidden="true" />
            {title}
          </h1>
          {subtitle && <p className="text-muted-foreground">{subtitle}</p>}
        </div>
        {manualOffered && (
          <Button onClick={() => openLineDialog(null)}>
            <Plus aria-hidden="true" />
            Ajouter une ligne
          </Button>
        )}
      </div>

      {children}

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Résumé de période</CardTitle>
          {result && failure === null && (
            <div className="grid grid-cols-2 gap-4 pt-2 md:grid-cols-5" data-testid="statement-summary">
              <Figure caption="Période" value={result.periodeLibelle} />
              <Figure caption="Solde antérieur" value={formatAmount(result.openingBalance)} />
              <Figure caption={`Solde au ${formatDate(result.dateTo)}`} value={formatAmount(closingBalance(result))} />
              <Figure caption="Total débit" value={formatAmount(result.totalDebit)} className="text-destructive" />
              <Figure caption="Total crédit" value={formatAmount(result.totalCredit)} className="text-green-700" />
            </div>
          )}
        </CardHeader>
        <CardContent>
          {failure !== null ? (
            <ReadFailure reason={failure} onRetry={() => onRefresh?.()} />
          ) : loading ? (
            <p className="text-center text-muted-foreground">Chargement…</p>
          ) : result && result.lines.length === 0 ? (
            <p className="text-center text-muted-foreground">Aucun mouvement sur cette période.</p>
          ) : result ? (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Date</TableHead>
                  {showCcbColumn && <TableHead>Compte bancaire</TableHead>}
                  <TableHead>Partie prenante ou versante</TableHead>
                  <TableHead>Libellé</TableHead>
                  <TableHead className="text-right">Débit</TableHead>
                  <TableHead className="text-right">Crédit</TableHead>
                  {manualOffered && <TableHead className="text-right">Actions</TableHead>}
                </TableRow>
              </TableHeader>
              {/* Only the lines in view are rendered; the summary above covers every line. */}
              <LongTableBody
                rows={result.lines}
                rowKey={lineKey}
                colSpan={5 + (showCcbColumn ? 1 : 0) + (manualOffered ? 1 : 0)}
                emptyText="Aucun mouvement sur cette période."
                renderRow={(line, _index, rowProps) => (
                  <LineRow
                    line={line}
                    {...rowProps}
                    showCcbColumn={showCcbColumn}
                    manualOffered={manualOffered}
                    onEdit={openLineDialog}
                    onDelete={setPendingDelete}
                  />
                )}
              />
            </Table>
          ) : null}
        </CardContent>
      </Card>

      {manualOffered && manualScope !== undefined && (
        <ManualReleveEntryDialog
          open={lineDialogOpen}
          onOpenChange={setLineDialogOpen}
          scope={manualScope}
          bankId={manualBankId ?? ""}
          banks={banks}
          requireBankPick={manualRequireBankPick}
          editEntryId={editEntryId}
          onSaved={() => onRefresh?.()}
        />
      )}

      <Dialog open={pendingDelete !== null} onOpenChange={(open) => !open && !deleting && setPendingDelete(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Supprimer cette ligne ?</DialogTitle>
            <DialogDescription>Le solde de trésorerie sera recalculé. Cette action est irréversible.</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" disabled={deleting} onClick={() => setPendingDelete(null)}>
              Annuler
            </Button>
            <Button variant="destructive" disabled={deleting} onClick={() => void confirmDelete()}>
              {deleting ? "Suppression…" : "Supprimer"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
