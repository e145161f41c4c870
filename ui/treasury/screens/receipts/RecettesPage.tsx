import { memo, useCallback, useMemo, useState, type ReactNode } from "react";
import { Pencil, Plus, Search, Trash2, TrendingUp } from "lucide-react";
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
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { useListSource } from "../../../kit/useListSource";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { canDeleteRecette, canEditRecette, listRecettes, type RecetteListRow } from "../../receipts/recettes";
import { useBankAccounts } from "../useBankAccounts";
import { RecetteCreateDialog } from "./RecetteCreateDialog";
import { RecetteDeleteDialog } from "./RecetteDeleteDialog";
import { RecetteEditDialog } from "./RecetteEditDialog";
import { recetteDestination, recetteMethodLabel } from "./recetteDisplay";

function MethodBadge({ method }: { method: string }) {
  const { label, icon: Icon } = recetteMethodLabel(method);
  return (
    <span className="inline-flex items-center gap-1 rounded-full border border-slate-200 bg-slate-100 px-2 py-0.5 text-xs font-medium text-slate-700">
      <Icon className="h-3 w-3" aria-hidden="true" />
      {label}
    </span>
  );
}

// An icon button that a refusal disables, titled with the refusal. Disabled, it still takes the
// pointer, so that its title shows on hover.
interface RefusableIconButtonProps {
  label: string;
  // The reason the action is refused, or null when it is allowed.
  refusal: string | null;
  onClick: () => void;
  children: ReactNode;
}

function RefusableIconButton({ label, refusal, onClick, children }: RefusableIconButtonProps) {
  return (
    <Button
      variant="ghost"
      size="icon"
      className="disabled:pointer-events-auto disabled:cursor-not-allowed"
      aria-label={label}
      title={refusal ?? label}
      disabled={refusal !== null}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}

function RecetteActions({ row, onEdit, onDelete }: { row: RecetteListRow; onEdit: () => void; onDelete: () => void }) {
  const edit = canEditRecette(row);
  const remove = canDeleteRecette(row);
  return (
    <div className="flex justify-end gap-1">
      <RefusableIconButton label="Modifier la recette" refusal={edit.canEdit ? null : (edit.reason ?? "")} onClick={onEdit}>
        <Pencil aria-hidden="true" />
      </RefusableIconButton>
      <RefusableIconButton label="Supprimer la recette" refusal={remove.canDelete ? null : (remove.reason ?? "")} onClick={onDelete}>
        <Trash2 className={remove.canDelete ? "text-red-600" : "text-slate-400"} aria-hidden="true" />
      </RefusableIconButton>
    </div>
  );
}

interface RecetteRowProps extends LongTableRowProps {
  row: RecetteListRow;
  isAccessGranted: boolean;
  onEdit: (row: RecetteListRow) => void;
  onDelete: (row: RecetteListRow) => void;
}

const RecetteRow = memo(function RecetteRow({ row, isAccessGranted, onEdit, onDelete, ...rowProps }: RecetteRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <div>{row.libelle}</div>
        {row.reference && <div className="text-xs text-muted-foreground">{`Réf: ${row.reference}`}</div>}
      </TableCell>
      <TableCell>{(row.partie_versante ?? "").trim() || "—"}</TableCell>
      <TableCell className="text-right font-bold text-green-700">{`+${formatAmount(row.montant)}`}</TableCell>
      <TableCell>
        <MethodBadge method={row.payment_method} />
      </TableCell>
      <TableCell>{recetteDestination(row)}</TableCell>
      <TableCell className="text-right">
        {isAccessGranted ? <RecetteActions row={row} onEdit={() => onEdit(row)} onDelete={() => onDelete(row)} /> : "—"}
      </TableCell>
    </TableRow>
  );
});

const recetteKey = (row: RecetteListRow) => row.id;

// Other receipts over a period and by label, with their count and total; recording is open to
// everyone, changes and deletions need access granted.
export function RecettesPage() {
  const { isAccessGranted } = useAccess();
  const [dateFrom, setDateFrom] = useState("");
  const [dateTo, setDateTo] = useState("");
  const [search, setSearch] = useState("");
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState<RecetteListRow | null>(null);
  const [deleting, setDeleting] = useState<RecetteListRow | null>(null);

  const source = useMemo(() => listRecettes({ dateFrom, dateTo, libelleSearch: search }), [dateFrom, dateTo, search]);
  const { list, summary, failure: listFailure, loading, reload: reloadList } = useListSource(source, "recettes");
  // The accounts the dialogs offer, read with the list: a failed read is shown where the rows would be.
  const accounts = useBankAccounts();
  const bankAccounts = accounts.value;
  const failure = listFailure ?? accounts.failure;
  const { reload: reloadAccounts } = accounts;
  const load = useCallback(() => Promise.all([reloadList(), reloadAccounts()]).then(() => undefined), [reloadList, reloadAccounts]);
  const filtered = dateFrom !== "" || dateTo !== "" || search !== "";

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="flex items-center gap-2 text-3xl font-bold">
            <TrendingUp className="h-8 w-8 text-green-600" aria-hidden="true" />
            Recettes
          </h1>
          <p className="text-muted-foreground">Enregistrement des recettes diverses et gestion des entrées en trésorerie.</p>
        </div>
        <Button onClick={() => setCreating(true)}>
          <Plus aria-hidden="true" />
          Ajouter une recette
        </Button>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Liste des recettes</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex flex-wrap items-end gap-4">
            <div className="space-y-1">
              <Label htmlFor="recettes-from">Date début</Label>
              <DatePicker id="recettes-from" value={dateFrom} onChange={setDateFrom} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="recettes-to">Date fin</Label>
              <DatePicker id="recettes-to" value={dateTo} onChange={setDateTo} />
            </div>
            <div className="min-w-64 flex-1 space-y-1">
              <Label htmlFor="recettes-search">Rechercher par libellé</Label>
              <div className="relative">
                <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
                <Input
                  id="recettes-search"
                  className="pl-9"
                  placeholder="Filtrer par libellé…"
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                />
              </div>
            </div>
            {filtered && (
              <Button
                variant="outline"
                onClick={() => {
                  setDateFrom("");
                  setDateTo("");
                  setSearch("");
                }}
              >
                Réinitialiser
              </Button>
            )}
          </div>

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Libellé</TableHead>
                <TableHead>Partie versante</TableHead>
                <TableHead className="text-right">Montant</TableHead>
                <TableHead>Mode de paiement</TableHead>
                <TableHead>Destination</TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={recetteKey}
              colSpan={7}
              failure={failure}
              onRetry={load}
              loading={loading}
              loadingText="Chargement des recettes…"
              reloadShows="loading text"
              emptyText="Aucune recette trouvée."
              renderRow={(row, _index, rowProps) => (
                <RecetteRow row={row} {...rowProps} isAccessGranted={isAccessGranted} onEdit={setEditing} onDelete={setDeleting} />
              )}
            />
          </Table>
          {failure === null && summary && (
            <div className="flex justify-between text-sm" data-testid="recettes-footer">
              <span>{`${summary.count} recette(s)`}</span>
              <span>
                Total recettes : <span className="font-bold text-green-700">{formatAmount(summary.figures.total)}</span>
              </span>
            </div>
          )}
        </CardContent>
      </Card>

      <RecetteCreateDialog
        open={creating}
        bankAccounts={bankAccounts}
        onClose={() => setCreating(false)}
        onSaved={() => {
          setCreating(false);
          void load();
        }}
      />
      <RecetteEditDialog
        row={editing}
        bankAccounts={bankAccounts}
        onClose={() => setEditing(null)}
        onSaved={() => {
          setEditing(null);
          void load();
        }}
      />
      <RecetteDeleteDialog
        row={deleting}
        onClose={() => setDeleting(null)}
        onDeleted={() => {
          setDeleting(null);
          void load();
        }}
      />
    </div>
  );
}
