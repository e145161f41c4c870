// The chooser of an article for a document line, used by every sales and purchasing editor.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { Package } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { Button, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, NativeSelect } from "../../../kit";
import { LongTableBody, type LongTableHandle, type LongTableRowProps } from "../../../kit/longTable";
import { useFilteredRows } from "../../../kit/useFilteredRows";
import { useRead } from "../../../kit/useRead";
import { matchesPickerText } from "../../services/articleSearch";
import type { ArticleRecord } from "../../services/types";
import { listPickerArticles, pickerCategories, pickerStockTone } from "../../services/pickerArticles";

export interface ArticlePickerDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onSelect: (article: ArticleRecord) => void;
  forSaleDocuments?: boolean;
  excludeServices?: boolean;
}

const TONE_CLASSES = {
  red: "font-bold text-red-600",
  amber: "font-bold text-amber-700",
  green: "text-green-700",
};

const NO_ARTICLES: ArticleRecord[] = [];

const keyOf = (article: ArticleRecord) => `${Number(article.is_consumable) === 1 ? "c" : "r"}-${article.id}`;

const filterPickerArticles = (articles: ArticleRecord[], { search, category }: { search: string; category: string }) =>
  articles.filter((article) => matchesPickerText(article, search) && (category === "" || article.category === category));

interface PickerArticleRowProps extends LongTableRowProps {
  article: ArticleRecord;
  hovered: boolean;
  onHover: Dispatch<SetStateAction<string | null>>;
  onChoose: (article: ArticleRecord) => void;
}

const PickerArticleRow = memo(function PickerArticleRow({ article, hovered, onHover, onChoose, ...rowProps }: PickerArticleRowProps) {
  const key = keyOf(article);
  const isService = Number(article.is_service) === 1;
  const stock = Number(article.stock ?? 0);
  return (
    <tr
      {...rowProps}
      data-testid="picker-row"
      className="cursor-pointer border-t hover:bg-muted/50 data-[state=selected]:bg-muted"
      onMouseEnter={() => onHover(key)}
      onMouseLeave={() => onHover((current) => (current === key ? null : current))}
    >
      <td className="px-3 py-2 font-mono text-xs text-muted-foreground">{article.barcode || "—"}</td>
      <td className="px-3 py-2 font-bold">{article.name}</td>
      <td className="px-3 py-2">
        {article.category ? <span className="rounded bg-muted px-2 py-0.5 text-xs text-muted-foreground">{article.category}</span> : "—"}
      </td>
      <td className="px-3 py-2">{article.sell_price === null || article.sell_price === undefined ? "—" : formatAmount(article.sell_price)}</td>
      <td className="px-3 py-2">
        {isService ? (
          <span className="text-muted-foreground">—</span>
        ) : (
          <span data-tone={pickerStockTone(stock)} className={TONE_CLASSES[pickerStockTone(stock)]}>
            {stock}
          </span>
        )}
      </td>
      <td className="px-3 py-2">
        {hovered ? (
          <Button type="button" size="sm" onClick={() => onChoose(article)}>
            Choisir
          </Button>
        ) : null}
      </td>
    </tr>
  );
});

export function ArticlePickerDialog({
  isOpen,
  onClose,
  onSelect,
  forSaleDocuments = false,
  excludeServices = false,
}: ArticlePickerDialogProps) {
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState("");
  const [hovered, setHovered] = useState<string | null>(null);
  const [selected, setSelected] = useState<number | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const table = useRef<LongTableHandle>(null);

  useEffect(() => {
    if (!isOpen) return;
    setSearch("");
    setCategory("");
    setSelected(null);
  }, [isOpen]);
  const readArticles = useCallback(
    async () => (isOpen ? listPickerArticles({ forSaleDocuments, excludeServices }) : NO_ARTICLES),
    [isOpen, forSaleDocuments, excludeServices],
  );
  const { value: articles, failure, reload } = useRead(readArticles, NO_ARTICLES, "products");

  const categories = useMemo(() => pickerCategories(articles), [articles]);
  const criteria = useMemo(() => ({ search, category }), [search, category]);
  const { shown: visible, current } = useFilteredRows(articles, criteria, filterPickerArticles);

  const choose = useCallback(
    (article: ArticleRecord) => {
      onSelect(article);
      onClose();
    },
    [onSelect, onClose],
  );

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="flex max-w-5xl flex-col"
        // The search field takes the focus as the dialog opens, not after a delay that could pull the caret
        // out of a field already being typed in.
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          searchRef.current?.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2 pr-8">
            <Package className="h-5 w-5" />
            <span>Sélectionner un article</span>
            {failure === null && <span className="ml-auto text-sm font-normal text-muted-foreground">{`${articles.length} article(s)`}</span>}
          </DialogTitle>
        </DialogHeader>
        <div className="flex gap-2">
          <Input
            ref={searchRef}
            aria-label="Rechercher un article"
            placeholder="Rechercher par code, nom, catégorie..."
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              setSelected(null);
            }}
            onKeyDown={(event) => table.current?.keyDown(event)}
          />
          {categories.length > 0 ? (
            <NativeSelect
              aria-label="Catégorie"
              className="w-56"
              value={category}
              onChange={(event) => {
                setCategory(event.target.value);
                setSelected(null);
              }}
            >
              <option value="">Toutes catégories</option>
              {categories.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </NativeSelect>
          ) : null}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto rounded-md border">
          <table className="w-full text-sm">
            <thead className="sticky top-0 bg-muted">
              <tr className="text-left">
                <th className="px-3 py-2">Code</th>
                <th className="px-3 py-2">Nom de l'article</th>
                <th className="px-3 py-2">Catégorie</th>
                <th className="px-3 py-2">Prix vente HT</th>
                <th className="px-3 py-2">Stock</th>
                <th className="px-3 py-2">Action</th>
              </tr>
            </thead>
            <LongTableBody
              rows={visible}
              currentRows={current}
              rowKey={keyOf}
              renderRow={(article, _index, rowProps) => (
                <PickerArticleRow article={article} hovered={hovered === keyOf(article)} onHover={setHovered} onChoose={choose} {...rowProps} />
              )}
              colSpan={6}
              failure={failure}
              onRetry={reload}
              emptyText={search !== "" ? "Aucun article correspondant" : "Aucun article enregistré"}
              emptyClassName="px-3 py-6"
              estimatedRowHeight={41}
              selectedIndex={selected}
              onSelect={setSelected}
              onActivate={choose}
              handleRef={table}
            />
          </table>
        </div>
        <DialogFooter className="items-center sm:justify-between">
          <p className="text-xs text-muted-foreground">Double-cliquer ou cliquer "Choisir" pour sélectionner</p>
          <Button type="button" variant="outline" onClick={onClose}>
            Fermer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
