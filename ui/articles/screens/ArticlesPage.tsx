// The articles page: the catalogue of both files with fuzzy search and stock figures, the article
// form, deletion, and the buttons of the stock dialogs. It is the only place here that calls the
// catalogue services.
import { Suspense, useCallback, useDeferredValue, useEffect, useMemo, useState } from "react";
import { useAccess } from "../../access";
import { message as showMessage } from "../../host/dialog";
import { Button, Input, NativeSelect } from "../../kit";
import { lazyScript } from "../../kit/lazyScript";
import { useRead } from "../../kit/useRead";
import { BarcodeTakenError } from "../services/articleCodes";
import { CATALOGUE_SEARCH_KEYS, createArticleSearch } from "../services/articleSearch";
import { deleteArticle, loadInventory, saveArticle, type ArticleFormRecord, type Inventory, type InventoryArticle } from "../services/catalogue";
import { failureText } from "../../host/failureText";
import { ArticleForm } from "./ArticleForm";
import { ArticlesTable, shownStock } from "./ArticlesTable";
import { DeleteArticleDialog } from "./DeleteArticleDialog";

type StockDialog = "history" | "ordered" | "correction" | "entry" | "exit";

// The stock dialogs' scripts (their date pickers, the printing of their documents) are not needed
// to paint the catalogue: they are fetched once the list is shown, and each dialog is drawn from
// its first opening on.
const StockMovementHistoryDialog = lazyScript(() => import("./stock/StockMovementHistoryDialog"), "StockMovementHistoryDialog");
const OrderedStockDialog = lazyScript(() => import("./stock/OrderedStockDialog"), "OrderedStockDialog");
const StockCorrectionDialog = lazyScript(() => import("./stock/StockCorrectionDialog"), "StockCorrectionDialog");
const StockEntryDialog = lazyScript(() => import("./stock/StockEntryDialog"), "StockEntryDialog");
const StockExitDialog = lazyScript(() => import("./stock/StockExitDialog"), "StockExitDialog");
const STOCK_DIALOGS = [StockMovementHistoryDialog, OrderedStockDialog, StockCorrectionDialog, StockEntryDialog, StockExitDialog];

const NO_INVENTORY: Inventory = { articles: [], advanced: false, warehouses: [] };

export function ArticlesPage() {
  const { isAccessGranted } = useAccess();
  const { value: inventory, failure, loading, reload: load } = useRead(loadInventory, NO_INVENTORY, "products");
  const { articles, advanced, warehouses } = inventory;
  const [warehouseFilter, setWarehouseFilter] = useState("");
  const [search, setSearch] = useState("");
  const [expandedKey, setExpandedKey] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<InventoryArticle | null>(null);
  const [pendingDelete, setPendingDelete] = useState<InventoryArticle | null>(null);
  const [openDialog, setOpenDialog] = useState<StockDialog | null>(null);
  const [openedDialogs, setOpenedDialogs] = useState<ReadonlySet<StockDialog>>(new Set());

  const searchArticles = useMemo(() => createArticleSearch(articles, CATALOGUE_SEARCH_KEYS), [articles]);
  const warehouse = warehouses.find((w) => String(w.id) === warehouseFilter) ?? null;
  // The search box paints each key at once; the fuzzy search over the catalogue follows it.
  const deferredSearch = useDeferredValue(search);
  const listed = useMemo(() => {
    const found = searchArticles(deferredSearch);
    if (!warehouse) return found;
    return found.filter(
      (article) =>
        article.warehouse_stocks?.some((row) => row.warehouse_id === warehouse.id) &&
        shownStock(article, warehouse) !== 0,
    );
  }, [searchArticles, deferredSearch, warehouse]);
  const toggleExpanded = useCallback((key: string) => setExpandedKey((current) => (current === key ? null : key)), []);
  const edit = useCallback((article: InventoryArticle) => {
    setEditing(article);
    setFormOpen(true);
  }, []);

  const closeForm = () => {
    setFormOpen(false);
    setEditing(null);
  };

  const save = async (record: ArticleFormRecord) => {
    try {
      await saveArticle(record, editing);
      closeForm();
      await load();
    } catch (error) {
      // The form shows a taken code under its code field.
      if (error instanceof BarcodeTakenError) throw error;
      console.error("Error saving product:", error);
      await showMessage(failureText(error, "Erreur lors de l'enregistrement de l'article"));
    }
  };

  const confirmDelete = async (article: InventoryArticle) => {
    setPendingDelete(null);
    try {
      await deleteArticle(article);
      await load();
    } catch (error) {
      console.error("Error deleting product:", error);
      await showMessage(failureText(error, "Erreur lors de la suppression de l'article"));
    }
  };

  const showDialog = (dialog: StockDialog | null) => {
    setOpenDialog(dialog);
    if (dialog) setOpenedDialogs((opened) => (opened.has(dialog) ? opened : new Set(opened).add(dialog)));
  };
  const dialogProps = (dialog: StockDialog) => ({
    open: openDialog === dialog,
    onOpenChange: (open: boolean) => showDialog(open ? dialog : null),
  });
  const reload = () => void load();

  const firstRead = loading && inventory === NO_INVENTORY;
  useEffect(() => {
    if (firstRead) return;
    // Once the list is painted and the page idle; a script that fails to come is asked for again
    // when its dialog opens.
    const preload = () => STOCK_DIALOGS.forEach((dialog) => void dialog.preload().catch(() => undefined));
    if (typeof requestIdleCallback === "function") {
      const idle = requestIdleCallback(preload, { timeout: 3000 });
      return () => cancelIdleCallback(idle);
    }
    const timer = setTimeout(preload, 1000);
    return () => clearTimeout(timer);
  }, [firstRead]);

  // Only the first read: a later one keeps the page, its form and its dialogs.
  if (firstRead) return <p className="p-6 text-muted-foreground">Chargement...</p>;

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h1 className="text-2xl font-bold">Gestion des articles</h1>
        <div className="flex flex-wrap gap-2">
          <Button type="button" variant="outline" onClick={() => showDialog("history")}>
            Voir mouvements
          </Button>
          <Button type="button" variant="outline" onClick={() => showDialog("ordered")}>
            Voir stock commandée
          </Button>
          <Button type="button" variant="outline" onClick={() => showDialog("correction")}>
            Corriger stock
          </Button>
          <Button type="button" variant="outline" onClick={() => showDialog("entry")}>
            Entrée stock
          </Button>
          <Button type="button" variant="outline" onClick={() => showDialog("exit")}>
            Sortie stock
          </Button>
          <Button
            type="button"
            onClick={() => {
              setEditing(null);
              setFormOpen(true);
            }}
          >
            Ajouter un article
          </Button>
        </div>
      </div>

      <div className="flex flex-wrap gap-2">
        <Input
          className="max-w-md"
          aria-label="Rechercher un article"
          placeholder="Rechercher par nom, code-barres ou catégorie..."
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {advanced && warehouses.length > 0 ? (
          <NativeSelect
            aria-label="Entrepôt"
            className="w-56"
            value={warehouseFilter}
            onChange={(event) => setWarehouseFilter(event.target.value)}
          >
            <option value="">Tous les entrepôts</option>
            {warehouses.map((w) => (
              <option key={w.id} value={String(w.id)}>
                {w.name}
              </option>
            ))}
          </NativeSelect>
        ) : null}
      </div>

      <ArticlesTable
        articles={listed}
        searching={search !== ""}
        advanced={advanced}
        warehouse={warehouse}
        expandedKey={expandedKey}
        onToggleExpanded={toggleExpanded}
        canModify={isAccessGranted}
        onEdit={edit}
        onDelete={setPendingDelete}
        failure={failure}
        onRetry={load}
      />

      {formOpen ? <ArticleForm product={editing} onSave={save} onCancel={closeForm} /> : null}
      <DeleteArticleDialog
        article={pendingDelete}
        onCancel={() => setPendingDelete(null)}
        onConfirm={(article) => void confirmDelete(article as InventoryArticle)}
      />
      <Suspense fallback={null}>
        {openedDialogs.has("history") ? <StockMovementHistoryDialog {...dialogProps("history")} onMovementChanged={reload} /> : null}
        {openedDialogs.has("ordered") ? <OrderedStockDialog {...dialogProps("ordered")} /> : null}
        {openedDialogs.has("correction") ? <StockCorrectionDialog {...dialogProps("correction")} onCorrected={reload} /> : null}
        {openedDialogs.has("entry") ? <StockEntryDialog {...dialogProps("entry")} onEntryCreated={reload} /> : null}
        {openedDialogs.has("exit") ? <StockExitDialog {...dialogProps("exit")} onExitCreated={reload} /> : null}
      </Suspense>
    </div>
  );
}
