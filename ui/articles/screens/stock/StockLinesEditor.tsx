// Builds the list of articles and quantities of a stock movement: fuzzy search, one article at a
// time with its quantity, and the table of lines already added.
import { useEffect, useMemo, useRef, useState } from "react";
import { Pencil, Trash2 } from "lucide-react";
import { Button, DecimalInput, Input, Label, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import { createArticleSearch, STOCK_SEARCH_KEYS } from "../../services/articleSearch";
import type { ArticleRecord } from "../../services/types";
import { ArticleSearchResults, ChosenArticle } from "./ArticleChooser";
import { IconAction } from "./fields";
import { addStockLine, articleOfLine, lineKeyOf, readQuantity, type StockLineItem } from "./stockLines";

export interface StockLinesEditorProps {
  products: ArticleRecord[];
  items: StockLineItem[];
  onChange: (items: StockLineItem[]) => void;
  emptyMessage?: string;
  searchLabel?: string;
  quantityPlaceholder?: string;
  /** Why the articles could not be read, shown in place of the editor; null once they were. */
  failure?: string | null;
  onRetry?: () => unknown;
}

const MAX_RESULTS = 20;

export function StockLinesEditor({
  products,
  items,
  onChange,
  emptyMessage,
  searchLabel = "Rechercher un article",
  quantityPlaceholder = "Quantité",
  failure = null,
  onRetry,
}: StockLinesEditorProps) {
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<ArticleRecord | null>(null);
  const [quantity, setQuantity] = useState("");
  const [error, setError] = useState("");
  const quantityRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    setSearch("");
    setSelected(null);
    setQuantity("");
    setError("");
  }, [products]);

  useEffect(() => {
    if (selected) quantityRef.current?.focus();
  }, [selected]);

  const searchArticles = useMemo(() => createArticleSearch(products, STOCK_SEARCH_KEYS), [products]);
  const results = useMemo(() => searchArticles(search).slice(0, MAX_RESULTS), [searchArticles, search]);

  const clearSelection = () => {
    setSelected(null);
    setQuantity("");
    setError("");
  };

  const add = () => {
    if (!selected) return;
    const value = readQuantity(quantity);
    if (!Number.isFinite(value) || value <= 0) {
      setError("Veuillez entrer une quantité valide.");
      return;
    }
    onChange(addStockLine(items, selected, value));
    setSelected(null);
    setQuantity("");
    setSearch("");
    setError("");
  };

  const edit = (index: number) => {
    const line = items[index];
    onChange(items.filter((_, i) => i !== index));
    setSelected(articleOfLine(line, products));
    setQuantity(line.quantity);
    setError("");
  };

  if (failure !== null) return <ReadFailure reason={failure} onRetry={() => onRetry?.()} />;

  return (
    <div className="space-y-3">
      {products.length === 0 && !selected && emptyMessage ? (
        <p className="text-sm text-muted-foreground">{emptyMessage}</p>
      ) : null}

      {selected ? (
        <div className="space-y-2">
          <ChosenArticle article={selected} onChange={clearSelection} />
          <Label htmlFor="stock-line-quantity">Quantité *</Label>
          <div className="flex items-start gap-2">
            <div className="flex-1 space-y-1">
              <DecimalInput
                id="stock-line-quantity"
                ref={quantityRef}
                negative
                placeholder={quantityPlaceholder}
                value={quantity}
                onChange={(event) => setQuantity(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === "Enter") {
                    event.preventDefault();
                    add();
                  }
                }}
              />
            </div>
            <Button type="button" onClick={add} disabled={quantity === ""}>
              Ajouter
            </Button>
          </div>
        </div>
      ) : (
        <div className="space-y-2">
          <Label htmlFor="stock-line-search">{searchLabel}</Label>
          <Input
            id="stock-line-search"
            placeholder="Nom ou code-barres…"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          <ArticleSearchResults
            results={results}
            onChoose={(article) => {
              setSelected(article);
              setQuantity("");
              setError("");
            }}
          />
        </div>
      )}

      {error ? <p className="text-sm text-red-600">{error}</p> : null}

      <div className="space-y-2">
        <Label>{`Articles du mouvement (${items.length})`}</Label>
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Code</TableHead>
              <TableHead>Désignation</TableHead>
              <TableHead>Quantité</TableHead>
              <TableHead>Actions</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {items.length === 0 ? (
              <TableRow>
                <TableCell colSpan={4} className="text-center text-muted-foreground">
                  Aucun article ajouté
                </TableCell>
              </TableRow>
            ) : (
              items.map((item, index) => (
                <TableRow key={lineKeyOf(item)}>
                  <TableCell className="font-mono text-xs">{item.barcode || "—"}</TableCell>
                  <TableCell>{item.name}</TableCell>
                  <TableCell>
                    <DecimalInput
                      negative
                      aria-label={`Quantité de ${item.name}`}
                      className="w-24"
                      value={item.quantity}
                      onChange={(event) =>
                        onChange(items.map((other, i) => (i === index ? { ...other, quantity: event.target.value } : other)))
                      }
                    />
                  </TableCell>
                  <TableCell>
                    <div className="flex gap-1">
                      <IconAction title="Modifier l'article / la quantité" onClick={() => edit(index)}>
                        <Pencil />
                      </IconAction>
                      <IconAction title="Retirer" onClick={() => onChange(items.filter((_, i) => i !== index))}>
                        <Trash2 />
                      </IconAction>
                    </div>
                  </TableCell>
                </TableRow>
              ))
            )}
          </TableBody>
        </Table>
      </div>
    </div>
  );
}
