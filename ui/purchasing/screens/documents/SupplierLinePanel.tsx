// The "Ajouter un article" panel of the supplier document editors: a catalogue article (picker
// without services) or a free line, with quantity, purchase price, discount and VAT. How to use:
// the owner keeps the `SupplierLineEntry` (start from `freshLineEntry`) and receives each added
// line through `onAdd`; the panel alerts and adds nothing when `computeSupplierLine` refuses.
import { ArticlePickerDialog } from "../../../articles/screens/picker/ArticlePickerDialog";
import type { ArticleRecord } from "../../../articles/services/types";
import { message as showMessage } from "../../../host/dialog";
import { Button, DecimalInput, Input, Label } from "../../../kit";
import { mergeClassNames } from "../../../kit/classNames";
import { useState } from "react";
import {
  computeSupplierLine,
  type SupplierDocumentLine,
  type SupplierLineEntry,
  type SupplierLineEntryMode,
} from "../../services/supplierDocumentLines";

/** The panel as it is at each opening and after a mode switch. */
export function freshLineEntry(defaultRate: number, mode: SupplierLineEntryMode = "catalogue"): SupplierLineEntry {
  return { mode, article: null, designation: "", quantity: "1", unitPrice: "0", remise: "0", tvaRate: String(defaultRate) };
}

export interface SupplierLinePanelProps {
  entry: SupplierLineEntry;
  onEntryChange: (entry: SupplierLineEntry) => void;
  defaultRate: number;
  freeLineNoteEnd: string;
  onAdd: (line: SupplierDocumentLine) => void;
}

const MODES: { value: SupplierLineEntryMode; label: string }[] = [
  { value: "catalogue", label: "Catalogue" },
  { value: "libre", label: "Article libre" },
];

export function SupplierLinePanel({ entry, onEntryChange, defaultRate, freeLineNoteEnd, onAdd }: SupplierLinePanelProps) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const set = (patch: Partial<SupplierLineEntry>) => onEntryChange({ ...entry, ...patch });

  const add = () => {
    const result = computeSupplierLine(entry);
    if ("error" in result) {
      void showMessage(result.error);
      return;
    }
    onAdd(result.line);
    set({ quantity: "1", remise: "0", ...(entry.mode === "libre" ? { designation: "" } : {}) });
  };

  const choose = (article: ArticleRecord) =>
    set({ article: { id: article.id, name: article.name }, unitPrice: String(Number(article.buy_price) || 0) });

  return (
    <div className="space-y-3 rounded-md border p-3">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Ajouter un article</h3>
        <div className="flex gap-1" role="group">
          {MODES.map((mode) => (
            <Button
              key={mode.value}
              type="button"
              size="sm"
              variant={entry.mode === mode.value ? "default" : "outline"}
              aria-pressed={entry.mode === mode.value}
              onClick={() => entry.mode !== mode.value && onEntryChange(freshLineEntry(defaultRate, mode.value))}
            >
              {mode.label}
            </Button>
          ))}
        </div>
      </div>
      {entry.mode === "catalogue" ? (
        <div className="space-y-1">
          <Label>Article</Label>
          <Button type="button" variant="outline" className="w-full justify-start" onClick={() => setPickerOpen(true)}>
            {entry.article ? entry.article.name : "Choisir…"}
          </Button>
        </div>
      ) : (
        <div className="space-y-1">
          <Label htmlFor="supplier-line-designation">Désignation *</Label>
          <Input
            id="supplier-line-designation"
            value={entry.designation}
            placeholder="Ex : Transport, Emballage, Service…"
            onChange={(event) => set({ designation: event.target.value })}
          />
          <p className="text-xs text-muted-foreground">
            Un <strong>article libre</strong> est saisi manuellement et n'est <strong>pas suivi en stock</strong>
            {freeLineNoteEnd}
          </p>
        </div>
      )}
      <div className="grid grid-cols-4 gap-2">
        <NumberField id="supplier-line-quantity" label="Quantité" value={entry.quantity} onChange={(quantity) => set({ quantity })} />
        <NumberField id="supplier-line-price" label="Prix d'achat HT" value={entry.unitPrice} onChange={(unitPrice) => set({ unitPrice })} />
        <NumberField id="supplier-line-remise" label="Remise %" value={entry.remise} onChange={(remise) => set({ remise })} />
        <NumberField id="supplier-line-tva" label="TVA %" value={entry.tvaRate} onChange={(tvaRate) => set({ tvaRate })} />
      </div>
      <div className="flex justify-end">
        <Button type="button" onClick={add}>
          Ajouter
        </Button>
      </div>
      <ArticlePickerDialog isOpen={pickerOpen} onClose={() => setPickerOpen(false)} onSelect={choose} excludeServices />
    </div>
  );
}

function NumberField(props: { id: string; label: string; value: string | number; onChange: (value: string) => void }) {
  return (
    <div className={mergeClassNames("space-y-1")}>
      <Label htmlFor={props.id}>{props.label}</Label>
      <DecimalInput
        id={props.id}
        negative
        value={String(props.value)}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </div>
  );
}
