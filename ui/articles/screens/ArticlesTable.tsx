// The catalogue table of the articles page, with the per-warehouse sub-row in the advanced mode.
import { memo, useMemo } from "react";
import { ChevronDown, ChevronRight, Pencil, Trash2 } from "lucide-react";
import { formatAmount } from "../../data/money";
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../../kit";
import { LongTableBody, type LongTableRowProps } from "../../kit/longTable";
import type { InventoryArticle } from "../services/catalogue";
import { IconAction } from "./stock/fields";
import type { Warehouse } from "../services/types";

export interface ArticlesTableProps {
  articles: InventoryArticle[];
  searching: boolean;
  advanced: boolean;
  /** The warehouse of the filter, or null for all. */
  warehouse: Warehouse | null;
  expandedKey: string | null;
  onToggleExpanded: (key: string) => void;
  canModify: boolean;
  onEdit: (article: InventoryArticle) => void;
  onDelete: (article: InventoryArticle) => void;
  /** Why the catalogue could not be read, shown in place of the rows; null once it was. */
  failure: string | null;
  onRetry: () => unknown;
}

export const articleKey = (article: InventoryArticle) =>
  `${Number(article.is_consumable) === 1 ? "c" : "r"}-${article.id}`;

const isService = (article: InventoryArticle) => Number(article.is_service) === 1;

/** The figure the stock column shows: the warehouse's stock when one is chosen, else the cached total. */
export function shownStock(article: InventoryArticle, warehouse: Warehouse | null): number {
  if (!warehouse) return article.computed_stock;
  return article.warehouse_stocks?.find((row) => row.warehouse_id === warehouse.id)?.stock ?? 0;
}

function StockFigure({ value, unite }: { value: number; unite: string | null }) {
  return (
    <>
      <span className={value < 5 ? "font-bold text-red-600" : undefined} data-low={value < 5 ? "true" : undefined}>
        {value}
      </span>
      {unite && unite.trim() !== "" ? <span className="ml-1 text-xs text-muted-foreground">{unite}</span> : null}
    </>
  );
}

// One row of the table: an article, or the per-warehouse stocks under the expanded one.
type Entry = { kind: "article"; article: InventoryArticle; key: string } | { kind: "stocks"; article: InventoryArticle; key: string };

interface ArticleRowProps extends LongTableRowProps {
  article: InventoryArticle;
  warehouse: Warehouse | null;
  /** Whether the stock shows its chevron, and whether the sub-row is open. */
  showChevron: boolean;
  expanded: boolean;
  canModify: boolean;
  onToggleExpanded: (key: string) => void;
  onEdit: (article: InventoryArticle) => void;
  onDelete: (article: InventoryArticle) => void;
}

const ArticleRow = memo(function ArticleRow(props: ArticleRowProps) {
  const { article, warehouse, showChevron, expanded, canModify, onToggleExpanded, onEdit, onDelete, ...rowProps } = props;
  return (
    <TableRow {...rowProps} data-testid="article-row">
      <TableCell className="font-mono">{article.barcode}</TableCell>
      <TableCell>{article.name}</TableCell>
      <TableCell>{article.category}</TableCell>
      <TableCell>{isService(article) ? "—" : formatAmount(article.buy_price)}</TableCell>
      <TableCell>{article.sell_price === null || article.sell_price === undefined ? "—" : formatAmount(article.sell_price)}</TableCell>
      <TableCell>{isService(article) ? "Service" : Number(article.is_consumable) === 1 ? "Conso." : "—"}</TableCell>
      <TableCell className="whitespace-nowrap">
        {isService(article) ? (
          "—"
        ) : (
          <>
            {showChevron ? (
              <button
                type="button"
                className="mr-1 align-middle"
                aria-label="Stock par entrepôt"
                aria-expanded={expanded}
                onClick={() => onToggleExpanded(articleKey(article))}
              >
                {expanded ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
              </button>
            ) : null}
            <StockFigure value={shownStock(article, warehouse)} unite={article.unite} />
          </>
        )}
      </TableCell>
      <TableCell>
        {canModify ? (
          <div className="flex gap-1">
            <IconAction title="Modifier" onClick={() => onEdit(article)}>
              <Pencil />
            </IconAction>
            <IconAction title="Supprimer" onClick={() => onDelete(article)}>
              <Trash2 />
            </IconAction>
          </div>
        ) : null}
      </TableCell>
    </TableRow>
  );
});

const WarehouseStocksRow = memo(function WarehouseStocksRow({ article, ...rowProps }: { article: InventoryArticle } & LongTableRowProps) {
  return (
    <TableRow {...rowProps} data-testid="warehouse-stocks">
      <TableCell colSpan={8} className="bg-muted/30">
        <span className="mr-2 font-medium">Stock par entrepôt :</span>
        {(article.warehouse_stocks ?? []).map((row) => (
          <span key={row.warehouse_id} className="mr-2 inline-flex gap-1 rounded border bg-background px-2 py-0.5">
            <span>{`${row.warehouse_name}:`}</span>
            <StockFigure value={row.stock} unite={article.unite} />
          </span>
        ))}
      </TableCell>
    </TableRow>
  );
});

export function ArticlesTable({
  articles,
  searching,
  advanced,
  warehouse,
  expandedKey,
  onToggleExpanded,
  canModify,
  onEdit,
  onDelete,
  failure,
  onRetry,
}: ArticlesTableProps) {
  const showChevron = advanced && warehouse === null;
  const entries = useMemo(() => {
    const list: Entry[] = [];
    for (const article of articles) {
      const key = articleKey(article);
      list.push({ kind: "article", article, key });
      if (showChevron && expandedKey === key && !isService(article)) list.push({ kind: "stocks", article, key: `${key}-stocks` });
    }
    return list;
  }, [articles, showChevron, expandedKey]);
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Code-barres</TableHead>
          <TableHead>Nom</TableHead>
          <TableHead>Catégorie</TableHead>
          <TableHead>Prix d'achat</TableHead>
          <TableHead>Prix de vente</TableHead>
          <TableHead>Type</TableHead>
          <TableHead>{warehouse ? `Stock (${warehouse.name})` : "Stock"}</TableHead>
          <TableHead>Actions</TableHead>
        </TableRow>
      </TableHeader>
      <LongTableBody
        rows={entries}
        rowKey={(entry) => entry.key}
        renderRow={(entry, _index, rowProps) =>
          entry.kind === "stocks" ? (
            <WarehouseStocksRow article={entry.article} {...rowProps} />
          ) : (
            <ArticleRow
              article={entry.article}
              warehouse={warehouse}
              showChevron={showChevron}
              expanded={showChevron && expandedKey === entry.key && !isService(entry.article)}
              canModify={canModify}
              onToggleExpanded={onToggleExpanded}
              onEdit={onEdit}
              onDelete={onDelete}
              {...rowProps}
            />
          )
        }
        colSpan={8}
        failure={failure}
        onRetry={onRetry}
        emptyText={searching ? "Aucun article trouvé" : "Aucun article dans l'inventaire"}
      />
    </Table>
  );
}
