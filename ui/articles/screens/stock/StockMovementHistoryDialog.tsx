// Every stock movement of both files, a group folded into one row, with filters; movements and
// groups typed by hand can be edited and deleted while modifications are granted. The rows are read
// latest first, the windows in view as the user scrolls.
import { memo, useEffect, useMemo, useState } from "react";
import { ArrowDown, ArrowUp, Eye, Pencil, Trash2 } from "lucide-react";
import { formatDateTime } from "../../../data/dates";
import { useAccess } from "../../../access";
import { message as showMessage } from "../../../host/dialog";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  Badge,
  Dialog,
  DialogContent,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  NativeSelect,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import type { StockDocumentKind } from "../../../printing/printDocument";
import { isAdvancedStockMode, listWarehouses } from "../../services/stockMode";
import type { StockMovementFilters, StockMovementRow, StockMovementType, Warehouse } from "../../services/types";
import { DeleteMovementDialog } from "./DeleteMovementDialog";
import { EditMovementQuantityDialog } from "./EditMovementQuantityDialog";
import { EditStockGroupDialog, openGroupEdit, type GroupEditState } from "./EditStockGroupDialog";
import { FILTERS_WAIT, FiltersBox, IconAction } from "./fields";
import { isEditableMovement, movementReferenceText, stockMovementSourceOptions } from "./movementDisplay";
import { useListSource } from "../../../kit/useListSource";
import { movementHistorySource } from "../../services/movementHistorySource";
import { failureText } from "../../../host/failureText";

export interface StockMovementHistoryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onMovementChanged?: () => void;
}

interface HistoryFilters {
  dateFrom: string;
  dateTo: string;
  productName: string;
  category: string;
  type: "" | StockMovementType;
  source: string;
  warehouseId: string;
}

const NO_FILTERS: HistoryFilters = {
  dateFrom: "",
  dateTo: "",
  productName: "",
  category: "",
  type: "",
  source: "",
  warehouseId: "",
};

function toServiceFilters(filters: HistoryFilters): StockMovementFilters {
  const result: StockMovementFilters = {};
  if (filters.dateFrom) result.dateFrom = filters.dateFrom;
  if (filters.dateTo) result.dateTo = filters.dateTo;
  if (filters.productName.trim()) result.productName = filters.productName.trim();
  if (filters.category.trim()) result.category = filters.category.trim();
  if (filters.type) result.type = filters.type;
  if (filters.source) result.source = filters.source;
  if (filters.warehouseId) result.warehouseId = Number.parseInt(filters.warehouseId, 10);
  return result;
}

const rowKey = (row: StockMovementRow) => `${row.is_group ? "g" : row.is_consumable ? "c" : "r"}-${row.id}`;

// Rows from the end of those read at which the next page is asked for.
const ESTIMATED_ROW_HEIGHT = 53;

interface RowActions {
  preview: (row: StockMovementRow) => void;
  edit: (row: StockMovementRow) => void;
  remove: (row: StockMovementRow) => void;
}

interface MovementRowProps extends LongTableRowProps {
  row: StockMovementRow;
  advanced: boolean;
  granted: boolean;
  actions: RowActions;
}

const MovementRow = memo(function MovementRow({ row, advanced, granted, actions, ...rowProps }: MovementRowProps) {
  const manyLines = row.is_group && (row.line_count ?? 0) > 1;
  const editable = granted && isEditableMovement(row);
  return (
    <TableRow {...rowProps} data-testid="movement-row">
      <TableCell className="whitespace-nowrap">{row.created_at ? formatDateTime(row.created_at) : "—"}</TableCell>
      <TableCell>{row.product_name}</TableCell>
      <TableCell>
        {row.type === "IN" ? (
          <Badge className="gap-1 border-transparent bg-green-100 text-green-800">
            <ArrowDown className="h-3 w-3" />
            Entrée
          </Badge>
        ) : (
          <Badge className="gap-1 border-transparent bg-red-100 text-red-800">
            <ArrowUp className="h-3 w-3" />
            Sortie
          </Badge>
        )}
      </TableCell>
      <TableCell title={manyLines ? `${row.line_count} articles` : undefined}>{row.quantity}</TableCell>
      {advanced ? <TableCell>{row.warehouse_name || "—"}</TableCell> : null}
      <TableCell>{movementReferenceText(row)}</TableCell>
      <TableCell className="max-w-[12rem] truncate" title={row.notes ?? undefined}>
        {row.notes || "—"}
      </TableCell>
      <TableActionsCell>
        {editable || row.is_group ? (
          <>
            {row.is_group ? (
              <IconAction title="Voir / imprimer / télécharger" onClick={() => actions.preview(row)}>
                <Eye />
              </IconAction>
            ) : null}
            {editable ? (
              <>
                <IconAction title="Modifier" onClick={() => actions.edit(row)}>
                  <Pencil />
                </IconAction>
                <IconAction title="Supprimer" onClick={() => actions.remove(row)}>
                  <Trash2 />
                </IconAction>
              </>
            ) : null}
          </>
        ) : (
          "—"
        )}
      </TableActionsCell>
    </TableRow>
  );
});

export function StockMovementHistoryDialog({ open, onOpenChange, onMovementChanged }: StockMovementHistoryDialogProps) {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<HistoryFilters>(NO_FILTERS);
  const [advanced, setAdvanced] = useState(false);
  const [warehouses, setWarehouses] = useState<Warehouse[]>([]);
  // As the dialog opens the stock mode is read, then the rows; a filter changed while it is open
  // is read once the filters pause (the reader's wait).
  const [modeRead, setModeRead] = useState(false);
  useEffect(() => {
    if (!open) {
      setModeRead(false);
      return;
    }
    let shown = true;
    void (async () => {
      try {
        const isAdvanced = await isAdvancedStockMode();
        if (!shown) return;
        setAdvanced(isAdvanced);
        if (isAdvanced) setWarehouses(await listWarehouses());
      } catch (error) {
        console.error("Failed to load stock movements:", error);
      }
      if (shown) setModeRead(true);
    })();
    return () => {
      shown = false;
    };
  }, [open]);
  const source = useMemo(() => (open && modeRead ? movementHistorySource(toServiceFilters(filters)) : null), [open, modeRead, filters]);
  const { list, summary, loading, failure, reload } = useListSource(source, "stock movements", FILTERS_WAIT);
  const [editing, setEditing] = useState<StockMovementRow | null>(null);
  const [deleting, setDeleting] = useState<StockMovementRow | null>(null);
  const [groupEdit, setGroupEdit] = useState<GroupEditState | null>(null);
  const [previewed, setPreviewed] = useState<{ kind: StockDocumentKind; id: number } | null>(null);

  const changed = () => {
    void reload();
    onMovementChanged?.();
  };

  const setFilter = <K extends keyof HistoryFilters>(key: K, value: HistoryFilters[K]) =>
    setFilters((current) => ({ ...current, [key]: value }));

  const startGroupEdit = async (row: StockMovementRow) => {
    try {
      const state = await openGroupEdit(row.id);
      if (!state) {
        await showMessage("Mouvement introuvable.");
        void reload();
        return;
      }
      setGroupEdit(state);
    } catch (error) {
      console.error("Failed to open movement for edition:", error);
      await showMessage(failureText(error, "Erreur lors du chargement du mouvement."));
    }
  };

  const columnCount = advanced ? 8 : 7;

  const actions = useMemo<RowActions>(
    () => ({
      preview: (row) => setPreviewed({ kind: row.type === "IN" ? "entree-stock" : "sortie-stock", id: row.id }),
      edit: (row) => (row.is_group ? void startGroupEdit(row) : setEditing(row)),
      remove: setDeleting,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- startGroupEdit reloads after a missing group
    [reload],
  );

  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="max-w-6xl">
          <DialogHeader>
            <DialogTitle>Historique des mouvements de stock</DialogTitle>
          </DialogHeader>
          <FiltersBox onReset={() => setFilters(NO_FILTERS)} className="grid grid-cols-2 gap-3 md:grid-cols-4">
              <div className="space-y-1">
                <Label htmlFor="history-date-from">Date début</Label>
                <DatePicker id="history-date-from" value={filters.dateFrom} onChange={(v) => setFilter("dateFrom", v)} />
              </div>
              <div className="space-y-1">
                <Label htmlFor="history-date-to">Date fin</Label>
                <DatePicker id="history-date-to" value={filters.dateTo} onChange={(v) => setFilter("dateTo", v)} />
              </div>
              <div className="space-y-1">
                <Label htmlFor="history-article">Article</Label>
                <Input
                  id="history-article"
                  placeholder="Rechercher…"
                  value={filters.productName}
                  onChange={(e) => setFilter("productName", e.target.value)}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="history-category">Catégorie</Label>
                <Input
                  id="history-category"
                  placeholder="Rechercher…"
                  value={filters.category}
                  onChange={(e) => setFilter("category", e.target.value)}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="history-type">Type</Label>
                <NativeSelect
                  id="history-type"
                  value={filters.type}
                  onChange={(e) => setFilter("type", e.target.value as HistoryFilters["type"])}
                >
                  <option value="">Tous</option>
                  <option value="IN">Entrée</option>
                  <option value="OUT">Sortie</option>
                </NativeSelect>
              </div>
              <div className="space-y-1">
                <Label htmlFor="history-source">Source</Label>
                <NativeSelect id="history-source" value={filters.source} onChange={(e) => setFilter("source", e.target.value)}>
                  {stockMovementSourceOptions.map((option) => (
                    <option key={option.value} value={option.value}>
                      {option.label}
                    </option>
                  ))}
                </NativeSelect>
              </div>
              {advanced ? (
                <div className="space-y-1">
                  <Label htmlFor="history-warehouse">Entrepôt</Label>
                  <NativeSelect
                    id="history-warehouse"
                    value={filters.warehouseId}
                    onChange={(e) => setFilter("warehouseId", e.target.value)}
                  >
                    <option value="">Tous</option>
                    {warehouses.map((w) => (
                      <option key={w.id} value={String(w.id)}>
                        {w.name}
                      </option>
                    ))}
                  </NativeSelect>
                </div>
              ) : null}
          </FiltersBox>

          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Article</TableHead>
                <TableHead>Type</TableHead>
                <TableHead>Quantité</TableHead>
                {advanced ? <TableHead>Entrepôt</TableHead> : null}
                <TableHead>Source</TableHead>
                <TableHead>Note</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={rowKey}
              renderRow={(row, _index, rowProps) => (
                <MovementRow
                  row={row}
                  advanced={advanced}
                  granted={isAccessGranted}
                  actions={actions}
                  {...rowProps}
                />
              )}
              colSpan={columnCount}
              failure={failure}
              onRetry={reload}
              loading={loading}
              loadingText="Chargement…"
              reloadShows="loading text"
              emptyText="Aucun mouvement trouvé"
              estimatedRowHeight={ESTIMATED_ROW_HEIGHT}
            />
          </Table>
          {summary && <p className="text-sm text-muted-foreground">{`${summary.count} mouvement(s) trouvé(s)`}</p>}
        </DialogContent>
      </Dialog>
      <DocumentPreviewDialog
        open={previewed !== null}
        onOpenChange={(next) => {
          if (!next) setPreviewed(null);
        }}
        kind={previewed?.kind ?? null}
        id={previewed?.id ?? null}
      />
      <EditMovementQuantityDialog movement={editing} onClose={() => setEditing(null)} onSaved={changed} />
      <DeleteMovementDialog movement={deleting} onClose={() => setDeleting(null)} onDeleted={changed} />
      <EditStockGroupDialog
        state={groupEdit}
        advanced={advanced}
        warehouses={warehouses}
        onChange={setGroupEdit}
        onClose={() => setGroupEdit(null)}
        onSaved={changed}
      />
    </>
  );
}
