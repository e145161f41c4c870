import { memo, useCallback, useMemo, useState } from "react";
import { FileSpreadsheet, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Input,
  Label,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { useRead } from "../../../kit/useRead";
import { listExpenseLabelChoices } from "../../expenses/expenseLabels";
import {
  depenseCompteLabel,
  depensePaymentTypeLabel,
  expenseCounterparty,
  expenseDisplayFieldsOf,
  expenseDisplayLabel,
  listExpenses,
  type ExpenseListRow,
} from "../../expenses/expenses";
import { ExpenseDeleteDialog } from "./ExpenseDeleteDialog";
import { ExpenseEditDialog } from "./ExpenseEditDialog";
import { ExpensesExportDialog } from "./ExpensesExportDialog";
import { NewExpenseDialog } from "./NewExpenseDialog";

const COLUMN_COUNT = 7;

interface ExpenseRowProps extends LongTableRowProps {
  row: ExpenseListRow;
  isAccessGranted: boolean;
  onEdit: (row: ExpenseListRow) => void;
  onDelete: (row: ExpenseListRow) => void;
}

const ExpenseRow = memo(function ExpenseRow({ row, isAccessGranted, onEdit, onDelete, ...rowProps }: ExpenseRowProps) {
  const fields = expenseDisplayFieldsOf(row);
  return (
    <TableRow {...rowProps}>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>{expenseDisplayLabel(fields)}</TableCell>
      <TableCell>{expenseCounterparty(fields)}</TableCell>
      <TableCell className="text-right font-medium">{formatAmount(row.montant_ttc)}</TableCell>
      <TableCell>{depensePaymentTypeLabel(row.type_reglement)}</TableCell>
      <TableCell>{depenseCompteLabel(row.compte)}</TableCell>
      <TableCell className="text-right">
        {isAccessGranted && (
          <div className="flex justify-end gap-1">
            <Button variant="ghost" size="icon" title="Modifier" aria-label="Modifier" onClick={() => onEdit(row)}>
              <Pencil aria-hidden="true" />
            </Button>
            <Button variant="ghost" size="icon" title="Supprimer" aria-label="Supprimer" onClick={() => onDelete(row)}>
              <Trash2 className="text-red-600" aria-hidden="true" />
            </Button>
          </div>
        )}
      </TableCell>
    </TableRow>
  );
});

const expenseKey = (row: ExpenseListRow) => row.id;

// Only the suggestions of the label field: the list is shown without them.
function readLabelChoices() {
  return listExpenseLabelChoices().catch((failure: unknown) => {
    console.error("Error loading expense label choices:", failure);
    return [];
  });
}

const NO_CHOICES: string[] = [];

// Every expense of the system, filtered by period and label, with count and total; new manual
// expenses; with access, changes and deletions; and the export to Excel.
export function ExpensesPage() {
  const { isAccessGranted } = useAccess();
  const [dateFrom, setDateFrom] = useState("");
  const [dateTo, setDateTo] = useState("");
  const [search, setSearch] = useState("");
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [editing, setEditing] = useState<ExpenseListRow | null>(null);
  const [deleting, setDeleting] = useState<ExpenseListRow | null>(null);

  const source = useMemo(() => listExpenses({ dateFrom, dateTo, libelleSearch: search }), [dateFrom, dateTo, search]);
  const { list, summary, failure, loading, reload: reloadList } = useListSource(source, "expenses");
  // The label suggestions group every expense: they are read once the field is first focused, not
  // as the page opens.
  const [choicesWanted, setChoicesWanted] = useState(false);
  const readChoices = useCallback(() => (choicesWanted ? readLabelChoices() : Promise.resolve(NO_CHOICES)), [choicesWanted]);
  const { value: labelChoices, reload: reloadChoices } = useRead(readChoices, NO_CHOICES, "expense label choices");
  // What changed is read again: the rows in view, the footer and the label suggestions.
  const load = useCallback(() => Promise.all([reloadList(), reloadChoices()]).then(() => undefined), [reloadList, reloadChoices]);

  const afterChange = () => {
    setNewOpen(false);
    setEditing(null);
    setDeleting(null);
    void load();
  };

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="text-3xl font-bold">Dépenses</h1>
          <p className="text-muted-foreground">Liste des dépenses et saisie.</p>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" onClick={() => setExportOpen(true)}>
            <FileSpreadsheet aria-hidden="true" />
            Exporter vers Excel
          </Button>
          <Button onClick={() => setNewOpen(true)}>
            <Plus aria-hidden="true" />
            Ajouter une dépense
          </Button>
        </div>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Liste des dépenses</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex flex-wrap items-end gap-4">
            <div className="space-y-1">
              <Label htmlFor="expenses-from">Date début</Label>
              <DatePicker id="expenses-from" value={dateFrom} onChange={setDateFrom} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="expenses-to">Date fin</Label>
              <DatePicker id="expenses-to" value={dateTo} onChange={setDateTo} />
            </div>
            <div className="min-w-64 flex-1 space-y-1">
              <Label htmlFor="expenses-search">Libellé</Label>
              <Input
                id="expenses-search"
                list="expenses-label-choices"
                placeholder="Filtrer par libellé…"
                value={search}
                onFocus={() => setChoicesWanted(true)}
                onChange={(event) => setSearch(event.target.value)}
              />
              <datalist id="expenses-label-choices">
                {labelChoices.map((choice) => (
                  <option key={choice} value={choice} />
                ))}
              </datalist>
            </div>
          </div>

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Libellé</TableHead>
                <TableHead>Partie prenante</TableHead>
                <TableHead className="text-right">Montant</TableHead>
                <TableHead>Mode de paiement</TableHead>
                <TableHead>Compte</TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={expenseKey}
              colSpan={COLUMN_COUNT}
              failure={failure}
              onRetry={load}
              loading={loading}
              loadingText="Chargement…"
              reloadShows="loading text"
              emptyText="Aucune dépense"
              renderRow={(row, _index, rowProps) => (
                <ExpenseRow row={row} {...rowProps} isAccessGranted={isAccessGranted} onEdit={setEditing} onDelete={setDeleting} />
              )}
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm" data-testid="expenses-footer">
              <span>{`${summary.count} dépense(s)`}</span>
              <span className="font-medium">{`Total : ${formatAmount(summary.figures.total)}`}</span>
            </div>
          )}
        </CardContent>
      </Card>

      <NewExpenseDialog open={newOpen} onClose={() => setNewOpen(false)} onSaved={afterChange} onLibelleRenamed={() => void load()} />
      <ExpenseEditDialog row={editing} onClose={() => setEditing(null)} onSaved={afterChange} />
      <ExpenseDeleteDialog row={deleting} onClose={() => setDeleting(null)} onDeleted={afterChange} />
      <ExpensesExportDialog open={exportOpen} onOpenChange={setExportOpen} initialDateFrom={dateFrom} initialDateTo={dateTo} />
    </div>
  );
}
