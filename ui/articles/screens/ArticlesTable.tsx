// The catalogue table of the articles page, with the per-warehouse sub-row in the advanced mode.
import { Fragment } from "react";
import { ChevronDown, ChevronRight, Pencil, Trash2 } from "lucide-react";
import { formatAmount } from "../../data/money";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../kit";
import { ListTableRows } from "../../kit/readFailure";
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
      <TableBody>
        <ListTableRows
          colSpan={8}
          failure={failure}
          onRetry={onRetry}
          emptyText={searching ? "Aucun article trouvé" : "Aucun article dans l'inventaire"}
        >
          {articles.map((article) => {
            const key = articleKey(article);
            const expanded = showChevron && expandedKey === key && !isService(article);
            return (
              <Fragment key={key}>
                <TableRow data-testid="article-row">
                  <TableCell className="font-mono">{article.barcode}</TableCell>
                  <TableCell>{article.name}</TableCell>
                  <TableCell>{article.category}</TableCell>
                  <TableCell>{isService(article) ? "—" : formatAmount(article.buy_price)}</TableCell>
                  <TableCell>
                    {article.sell_price === null || article.sell_price === undefined
                      ? "—"
                      : formatAmount(article.sell_price)}
                  </TableCell>
                  <TableCell>
                    {isService(article) ? "Service" : Number(article.is_consumable) === 1 ? "Conso." : "—"}
                  </TableCell>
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
                            onClick={() => onToggleExpanded(key)}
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
                {expanded ? (
                  <TableRow data-testid="warehouse-stocks">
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
                ) : null}
              </Fragment>
            );
          })}
        </ListTableRows>
      </TableBody>
    </Table>
  );
}
