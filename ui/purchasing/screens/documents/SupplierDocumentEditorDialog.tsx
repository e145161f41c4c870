// The editor frame of the three supplier documents: reference, supplier, date, notes, the line
// panel, the lines table and the totals, with the common save checks. How to use: give it the
// editor's `texts`, a `load` of the document for `editId` (its loaded record is handed back to
// `description` and `decide`), the lead of its `description`, and `submit`, which calls the
// editor's service with the argument record. `decide` (optional) runs after the common checks and
// before the save button is disabled, for a question to the user; a second press of the button
// meanwhile is ignored. `initial` fills a new document (a prefill) at each opening.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  NativeSelect,
  StickyDialogFooter,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { DefaultRateFailure, ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import {
  buildSupplierDocumentInput,
  type SupplierDocumentDraft,
  type SupplierDocumentInput,
  type SupplierDocumentLine,
  type SupplierLineEntry,
} from "../../services/supplierDocumentLines";
import { loadDefaultTvaRate } from "../../services/supplierDocumentStore";
import { listActiveSuppliers, type SupplierRow } from "../../services/suppliers";
import { freshLineEntry, SupplierLinePanel } from "./SupplierLinePanel";
import { SupplierLinesTable } from "./SupplierLinesTable";
import type { SupplierEditorTexts } from "./supplierEditorTexts";
import { failureText, READ_FAILED } from "../../../host/failureText";

/** What a document's loader answers for the frame; an editor's loader may add its own fields. */
export interface SupplierDocumentLoaded {
  document_number: string;
  fournisseur_id: number;
  date: string;
  notes: string | null;
  items: SupplierDocumentLine[];
}

export interface SupplierDocumentInitial {
  fournisseur_id?: number | null;
  notes?: string | null;
  items?: SupplierDocumentLine[];
}

/** What the page gives any editor built on this frame: open state, callbacks, the document edited. */
export interface SupplierDocumentEditorBaseProps {
  isOpen: boolean;
  onClose: () => void;
  onSave: () => void;
  editId?: number | null;
}

export interface SupplierDocumentEditorDialogProps<T extends SupplierDocumentLoaded, D> extends SupplierDocumentEditorBaseProps {
  texts: SupplierEditorTexts;
  initial?: SupplierDocumentInitial | null;
  load: (id: number) => Promise<T>;
  /** The first sentences of the description (the default rate follows); `loaded` is null for a new document. */
  description: (loaded: T | null) => ReactNode;
  decide?: (draft: SupplierDocumentDraft, loaded: T | null) => Promise<D>;
  submit: (input: SupplierDocumentInput, decision: D | undefined) => Promise<void>;
}

const emptyDraft = (): SupplierDocumentDraft => ({
  document_number: "",
  fournisseur_id: "",
  date: toLocalIsoDate(),
  notes: "",
  lines: [],
});


const NO_SUPPLIERS: SupplierRow[] = [];

export function SupplierDocumentEditorDialog<T extends SupplierDocumentLoaded, D = undefined>(
  props: SupplierDocumentEditorDialogProps<T, D>,
) {
  const { isOpen, onClose, onSave, editId, texts, initial } = props;
  // The suppliers to choose from, read at each opening.
  const readSuppliers = useCallback(async () => (isOpen ? listActiveSuppliers() : NO_SUPPLIERS), [isOpen]);
  const suppliersRead = useRead(readSuppliers, NO_SUPPLIERS, "suppliers");
  const suppliers = suppliersRead.value;
  const [defaultRate, setDefaultRate] = useState(19);
  // Why the default rate could not be read, or null; said beside the rate offered instead.
  const [rateFailure, setRateFailure] = useState<string | null>(null);
  const [draft, setDraft] = useState<SupplierDocumentDraft>(emptyDraft);
  const [entry, setEntry] = useState<SupplierLineEntry>(() => freshLineEntry(19));
  const [loaded, setLoaded] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const rate = useRef(19);
  const busy = useRef(false);
  // The latest callbacks, so that a new function from the owner's render does not reopen the editor.
  const latest = useRef(props);
  latest.current = props;

  // The form is reset at once, so that nothing typed right after the opening is overwritten; the
  // default rate arrives later and changes the VAT field only while it still holds the former one.
  useEffect(() => {
    if (!isOpen) return;
    let alive = true;
    const editing = editId !== undefined && editId !== null;
    setEntry(freshLineEntry(rate.current));
    setLoaded(null);
    setLoading(editing);
    if (!editing) {
      setDraft({
        ...emptyDraft(),
        fournisseur_id: initial?.fournisseur_id ? String(initial.fournisseur_id) : "",
        notes: initial?.notes ?? "",
        lines: (initial?.items ?? []).map((line) => ({ ...line })),
      });
    }
    loadDefaultTvaRate()
      .then((read) => {
        if (!alive) return;
        setRateFailure(null);
        if (read === null) return;
        const former = String(rate.current);
        rate.current = read;
        setDefaultRate(read);
        setEntry((current) => (current.tvaRate === former ? { ...current, tvaRate: String(read) } : current));
      })
      .catch((error: unknown) => {
        console.error("Failed to load default TVA rate:", error);
        if (alive) setRateFailure(failureText(error, READ_FAILED));
      });
    if (editing) {
      latest.current
        .load(editId)
        .then((document) => {
          if (!alive) return;
          setLoaded(document);
          setDraft({
            document_number: document.document_number,
            fournisseur_id: String(document.fournisseur_id),
            date: document.date,
            notes: document.notes ?? "",
            lines: document.items.map((line) => ({ ...line })),
          });
          setLoading(false);
        })
        .catch((error: unknown) => {
          if (!alive) return;
          console.error("Failed to load supplier document:", error);
          void showMessage(failureText(error, latest.current.texts.loadFailed));
          setLoading(false);
          latest.current.onClose();
        });
    }
    return () => {
      alive = false;
    };
  }, [isOpen, editId, initial]);

  const set = (patch: Partial<SupplierDocumentDraft>) => setDraft((previous) => ({ ...previous, ...patch }));

  const save = async () => {
    if (busy.current) return;
    if (!draft.document_number.trim()) {
      await showMessage(texts.referenceMissing);
      return;
    }
    if (!draft.fournisseur_id || draft.lines.length === 0) {
      await showMessage("Sélectionnez un fournisseur et ajoutez au moins une ligne article.");
      return;
    }
    busy.current = true;
    try {
      const decision = latest.current.decide ? await latest.current.decide(draft, loaded) : undefined;
      setSaving(true);
      await latest.current.submit(buildSupplierDocumentInput(draft), decision);
      onSave();
      onClose();
    } catch (error) {
      console.error("Failed to save supplier document:", error);
      await showMessage(failureText(error, "Erreur lors de l'enregistrement."));
    } finally {
      busy.current = false;
      setSaving(false);
    }
  };

  const editing = editId !== undefined && editId !== null;
  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-4xl">
        <DialogHeader>
          <DialogTitle>{editing ? texts.titleEdit : texts.titleNew}</DialogTitle>
          <DialogDescription>
            {props.description(loaded)} TVA par défaut : <strong>{defaultRate}%</strong>.
            {texts.noStampNote ? " Pas de timbre fiscal." : ""}
          </DialogDescription>
          {rateFailure !== null ? <DefaultRateFailure reason={rateFailure} /> : null}
        </DialogHeader>
        {loading ? (
          <p>Chargement…</p>
        ) : (
          <div className="space-y-4">
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1">
                <Label htmlFor="supplier-doc-reference">{texts.referenceLabel}</Label>
                <Input
                  id="supplier-doc-reference"
                  value={draft.document_number}
                  placeholder={texts.referencePlaceholder}
                  onChange={(event) => set({ document_number: event.target.value })}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="supplier-doc-supplier">Fournisseur *</Label>
                {suppliersRead.failure !== null ? (
                  <ReadFailure reason={suppliersRead.failure} onRetry={suppliersRead.reload} />
                ) : (
                  <NativeSelect
                    id="supplier-doc-supplier"
                    value={draft.fournisseur_id}
                    onChange={(event) => set({ fournisseur_id: event.target.value })}
                  >
                    <option value="">Choisir un fournisseur…</option>
                    {suppliers.map((supplier) => (
                      <option key={supplier.id} value={String(supplier.id)}>
                        {supplier.societe}
                      </option>
                    ))}
                  </NativeSelect>
                )}
              </div>
              <div className="space-y-1">
                <Label htmlFor="supplier-doc-date">Date *</Label>
                <DatePicker id="supplier-doc-date" value={draft.date} onChange={(date) => set({ date })} allowClear={false} />
              </div>
              <div className="space-y-1">
                <Label htmlFor="supplier-doc-notes">Notes (optionnel)</Label>
                <Input
                  id="supplier-doc-notes"
                  value={draft.notes}
                  placeholder="Référence fournisseur, conditions…"
                  onChange={(event) => set({ notes: event.target.value })}
                />
              </div>
            </div>
            <SupplierLinePanel
              entry={entry}
              onEntryChange={setEntry}
              defaultRate={defaultRate}
              freeLineNoteEnd={texts.freeLineNoteEnd}
              onAdd={(line) => setDraft((previous) => ({ ...previous, lines: [...previous.lines, line] }))}
            />
            <SupplierLinesTable
              lines={draft.lines}
              onRemove={(index) => setDraft((previous) => ({ ...previous, lines: previous.lines.filter((_, i) => i !== index) }))}
            />
          </div>
        )}
        <StickyDialogFooter>
          <Button type="button" variant="outline" disabled={saving || loading} onClick={onClose}>
            Annuler
          </Button>
          <Button type="button" disabled={saving || loading} onClick={() => void save()}>
            {saving ? "Enregistrement…" : editing ? "Enregistrer les modifications" : texts.saveNew}
          </Button>
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}
