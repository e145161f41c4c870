// The section "Ajouter un article" of a sales editor: article (through the article picker),
// quantity, unit price, remise, TVA rate and the "Ajouter" button.
//
// Use: `<LineEntryRow idPrefix="quote" entry={entry} onChange={setEntry} defaultTva={defaultTva}
// onAdd={addLine} />` with `entry` a `LineEntry` (editorLines.ts); `onAdd` runs `lineFromEntry` itself.
// The article picker offers articles for sale documents (no consumables, services included). The
// fields' ids are `idPrefix` and the field's name unless `fieldIds` names some of them.
import { useState } from "react";
import { Plus } from "lucide-react";
import { ArticlePickerDialog } from "../../../articles/screens/picker/ArticlePickerDialog";
import { Button, DecimalInput, Label } from "../../../kit";
import { DefaultRateFailure } from "../../../kit/readFailure";
import { entryWithArticle, type LineEntry } from "./editorLines";

export interface LineEntryRowProps {
  idPrefix: string;
  entry: LineEntry;
  onChange: (entry: LineEntry) => void;
  onAdd: () => void;
  defaultTva: number;
  // Why the default rate could not be read; said beside the rate.
  defaultTvaFailure?: string | null;
  disabled?: boolean;
  fieldIds?: Partial<Record<"article" | "quantity" | "price" | "remise" | "tva", string>>;
}

export function LineEntryRow({ idPrefix, entry, onChange, onAdd, defaultTva, defaultTvaFailure = null, disabled = false, fieldIds = {} }: LineEntryRowProps) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const idOf = (name: "article" | "quantity" | "price" | "remise" | "tva") => fieldIds[name] ?? `${idPrefix}-${name}`;
  const field = (key: "quantity" | "unitPrice" | "remise" | "tvaRate") => ({
    value: entry[key],
    disabled,
    onChange: (event: { target: { value: string } }) => onChange({ ...entry, [key]: event.target.value }),
  });
  return (
    <section className="space-y-2 rounded-md border p-3" aria-label="Ajouter un article">
      <h3 className="text-sm font-semibold">Ajouter un article</h3>
      <div className="grid grid-cols-6 items-end gap-2">
        <div className="space-y-1">
          <Label id={`${idOf("article")}-label`}>Article</Label>
          <Button
            id={idOf("article")}
            aria-describedby={`${idOf("article")}-label`}
            type="button"
            variant="outline"
            className="w-full justify-start truncate"
            disabled={disabled}
            onClick={() => setPickerOpen(true)}
          >
            {entry.article ? entry.article.name : "Choisir…"}
          </Button>
        </div>
        <div className="space-y-1">
          <Label htmlFor={idOf("quantity")}>Quantité</Label>
          <DecimalInput id={idOf("quantity")} negative {...field("quantity")} />
        </div>
        <div className="space-y-1">
          <Label htmlFor={idOf("price")}>Prix unitaire (TND)</Label>
          <DecimalInput id={idOf("price")} negative {...field("unitPrice")} />
        </div>
        <div className="space-y-1">
          <Label htmlFor={idOf("remise")}>Remise %</Label>
          <DecimalInput id={idOf("remise")} negative {...field("remise")} />
        </div>
        <div className="space-y-1">
          <Label htmlFor={idOf("tva")}>
            TVA % <span className="text-xs text-muted-foreground">{`(défaut: ${defaultTva}%)`}</span>
          </Label>
          <DecimalInput id={idOf("tva")} negative {...field("tvaRate")} />
          {defaultTvaFailure !== null ? <DefaultRateFailure reason={defaultTvaFailure} /> : null}
        </div>
        <Button type="button" onClick={onAdd} disabled={disabled}>
          <Plus aria-hidden="true" />
          Ajouter
        </Button>
      </div>
      <ArticlePickerDialog
        isOpen={pickerOpen}
        onClose={() => setPickerOpen(false)}
        onSelect={(article) => onChange(entryWithArticle(entry, { id: article.id, name: article.name, sell_price: article.sell_price, is_service: article.is_service }))}
        forSaleDocuments
      />
    </section>
  );
}
