import { useCallback, useEffect, useRef, useState } from "react";
import { Check, Pencil, Plus, Save, Tag, Trash2, X } from "lucide-react";
import { useAccess } from "../../../access";
import { confirm } from "../../../host/dialog";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { useFilteredRows } from "../../../kit/useFilteredRows";
import { useRead } from "../../../kit/useRead";
import {
  deactivateExpenseLabel,
  listExpenseLabels,
  renameExpenseLabel,
  type ExpenseLabel,
} from "../../expenses/expenseLabels";
import { failureText } from "../../../host/failureText";

export interface ExpenseLabelPickerProps {
  isOpen: boolean;
  onClose: () => void;
  onSelect: (label: string) => void;
  onLibelleRenamed?: () => void;
}

const EMPTY_LABEL = "Le libellé ne peut pas être vide.";
const NO_LABELS: ExpenseLabel[] = [];

// The labels whose text, lower-cased, holds the lower-cased query (already trimmed); all without one.
function labelsMatching(labels: ExpenseLabel[], query: string): ExpenseLabel[] {
  return query ? labels.filter((label) => label.label.toLowerCase().includes(query)) : labels;
}

const labelKey = (label: ExpenseLabel) => label.id;

interface Editing {
  id: number;
  text: string;
  error: string;
  saving: boolean;
}

// The catalogue of expense labels: search, choose, create (chosen only: the label enters the
// catalogue when the expense is saved), and with access rename and remove.
export function ExpenseLabelPicker({ isOpen, onClose, onSelect, onLibelleRenamed }: ExpenseLabelPickerProps) {
  const { isAccessGranted } = useAccess();
  const [search, setSearch] = useState("");
  const [newLabel, setNewLabel] = useState("");
  const [hoveredId, setHoveredId] = useState<number | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const editRef = useRef<HTMLInputElement>(null);

  // Read again at each opening; a failed read is shown in place of the labels.
  const readLabels = useCallback(async () => (isOpen ? listExpenseLabels() : NO_LABELS), [isOpen]);
  const labelsRead = useRead(readLabels, NO_LABELS, "libellés");
  const { value: labels, reload } = labelsRead;
  // Only the first read of an opening says it is loading: a read after a change keeps the rows.
  const firstRead = labelsRead.loading && labels === NO_LABELS;

  useEffect(() => {
    if (!isOpen) return;
    setSearch("");
    setNewLabel("");
    setEditing(null);
  }, [isOpen]);

  const editingId = editing?.id;
  useEffect(() => {
    if (editingId === undefined) return;
    const timer = setTimeout(() => editRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [editingId]);

  const choose = (text: string) => {
    const label = text.trim();
    if (!label) return;
    onSelect(label);
    onClose();
  };

  const saveRename = async () => {
    if (!editing || editing.saving) return;
    const text = editing.text.trim();
    if (!text) {
      setEditing({ ...editing, error: EMPTY_LABEL });
      return;
    }
    setEditing({ ...editing, saving: true, error: "" });
    try {
      await renameExpenseLabel(editing.id, text);
      setEditing(null);
      await reload();
      onLibelleRenamed?.();
    } catch (failure) {
      setEditing({ ...editing, saving: false, error: failureText(failure, "Erreur lors de la sauvegarde.") });
    }
  };

  const remove = async (label: ExpenseLabel) => {
    const confirmed = await confirm("Êtes-vous sûr de vouloir supprimer ce libellé ?", {
      title: "Supprimer le libellé",
      kind: "warning",
      okButtonLabel: "Supprimer",
      cancelButtonLabel: "Annuler",
    });
    if (!confirmed) return;
    try {
      await deactivateExpenseLabel(label.id);
      await reload();
    } catch (failure) {
      console.error("Failed to deactivate libellé", failure);
    }
  };

  const query = search.trim().toLowerCase();
  const { shown } = useFilteredRows(labels, query, labelsMatching);

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="max-w-2xl"
        // The search field takes the focus as the dialog opens; a later, timed focus could pull
        // the caret out of a field the user is already typing in.
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          searchRef.current?.focus();
        }}
        // Escape while renaming leaves the edit, not the dialog.
        onEscapeKeyDown={(event) => editing && event.preventDefault()}
      >
        <DialogHeader>
          <div className="flex items-center justify-between pr-6">
            <DialogTitle className="flex items-center gap-2">
              <Tag className="h-5 w-5" aria-hidden="true" />
              Libellé de la dépense
            </DialogTitle>
            {labelsRead.failure === null && !firstRead && <span className="text-sm text-muted-foreground">{`${labels.length} enregistré(s)`}</span>}
          </div>
          <DialogDescription className="sr-only">Choisir, créer ou modifier un libellé</DialogDescription>
        </DialogHeader>
        <Input ref={searchRef} placeholder="Rechercher un libellé…" value={search} onChange={(event) => setSearch(event.target.value)} />
        <div className="max-h-[40vh] overflow-auto rounded-md border">
          <table className="w-full caption-bottom text-sm">
            <TableHeader className="sticky top-0 z-10 bg-background">
              <TableRow>
                <TableHead>Libellé</TableHead>
                <TableHead className="w-48 text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              rows={shown}
              rowKey={labelKey}
              colSpan={2}
              failure={labelsRead.failure}
              onRetry={reload}
              loading={firstRead}
              emptyText={query ? "Aucun libellé correspondant — créez-en un ci-dessous." : "Aucun libellé enregistré — ajoutez-en un ci-dessous."}
              renderRow={(label, _index, rowProps) =>
                editing?.id === label.id ? (
                  <TableRow {...rowProps}>
                    <TableCell colSpan={2}>
                      <div className="flex items-center gap-2">
                        <Input
                          ref={editRef}
                          aria-label="Nouveau nom du libellé"
                          value={editing.text}
                          disabled={editing.saving}
                          onChange={(event) => setEditing({ ...editing, text: event.target.value, error: "" })}
                          onKeyDown={(event) => {
                            if (event.key === "Enter") void saveRename();
                            if (event.key === "Escape") setEditing(null);
                          }}
                        />
                        <Button size="sm" disabled={editing.saving} onClick={() => void saveRename()}>
                          <Save aria-hidden="true" />
                          {editing.saving ? "…" : "Sauvegarder"}
                        </Button>
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label="Annuler la modification"
                          disabled={editing.saving}
                          onClick={() => setEditing(null)}
                        >
                          <X aria-hidden="true" />
                        </Button>
                      </div>
                      {editing.error && (
                        <p role="alert" className="mt-1 text-sm text-destructive">
                          {editing.error}
                        </p>
                      )}
                    </TableCell>
                  </TableRow>
                ) : (
                  <TableRow {...rowProps} onMouseEnter={() => setHoveredId(label.id)} onMouseLeave={() => setHoveredId(null)}>
                    <TableCell className="cursor-pointer" onDoubleClick={() => choose(label.label)}>
                      {label.label}
                    </TableCell>
                    <TableCell className="text-right">
                      <div className="flex justify-end gap-1">
                        {hoveredId === label.id && (
                          <Button size="sm" onClick={() => choose(label.label)}>
                            <Check aria-hidden="true" />
                            Choisir
                          </Button>
                        )}
                        {isAccessGranted && (
                          <>
                            <Button
                              variant="ghost"
                              size="icon"
                              title="Modifier le libellé"
                              aria-label="Modifier le libellé"
                              onClick={() => setEditing({ id: label.id, text: label.label, error: "", saving: false })}
                            >
                              <Pencil aria-hidden="true" />
                            </Button>
                            <Button
                              variant="ghost"
                              size="icon"
                              title="Supprimer le libellé"
                              aria-label="Supprimer le libellé"
                              onClick={() => void remove(label)}
                            >
                              <Trash2 className="text-red-600" aria-hidden="true" />
                            </Button>
                          </>
                        )}
                      </div>
                    </TableCell>
                  </TableRow>
                )
              }
            />
          </table>
        </div>
        <div className="space-y-1">
          <Label htmlFor="expense-label-new" className="flex items-center gap-1">
            <Plus className="h-4 w-4" aria-hidden="true" />
            Nouveau libellé
          </Label>
          <div className="flex gap-2">
            <Input
              id="expense-label-new"
              placeholder="Saisir un nouveau libellé…"
              value={newLabel}
              onChange={(event) => setNewLabel(event.target.value)}
              onKeyDown={(event) => event.key === "Enter" && choose(newLabel)}
            />
            <Button disabled={!newLabel.trim()} onClick={() => choose(newLabel)}>
              Créer et utiliser
            </Button>
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Fermer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
