// Brings one article's stock (in one warehouse in the advanced mode) to a counted quantity with one
// correction movement of the difference.
import { useEffect, useMemo, useRef, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "../../../kit";
import { createArticleSearch, STOCK_SEARCH_KEYS } from "../../services/articleSearch";
import { correctConsumableStock, getConsumableStock } from "../../services/consumableLedger";
import { movementTimestampFromDate } from "../../services/movementTimestamp";
import { listStockArticles } from "../../services/stockArticles";
import { correctProductStock, getProductStock } from "../../services/stockLedger";
import type { ArticleRecord } from "../../services/types";
import { ArticleSearchResults, ChosenArticle } from "./ArticleChooser";
import { WarehouseField } from "./fields";
import { readQuantity } from "./stockLines";
import { chosenWarehouse, useStockDialogData } from "./useStockDialogData";
import { failureText, READ_FAILED } from "../../../host/failureText";
import { ReadFailure } from "../../../kit/readFailure";

export interface StockCorrectionDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCorrected?: () => void;
}

const isConsumable = (article: ArticleRecord) => Number(article.is_consumable) === 1;

// The stock shown, or why it could not be read: a failed read is never shown as a stock of 0.
type CurrentStock = { stock: number } | { failure: string };

async function readStock(article: ArticleRecord, warehouseId: number | undefined): Promise<CurrentStock> {
  try {
    return {
      stock: isConsumable(article)
        ? await getConsumableStock(article.id, warehouseId)
        : await getProductStock(article.id, warehouseId),
    };
  } catch (error) {
    console.error("Failed to get stock:", error);
    return { failure: failureText(error, READ_FAILED) };
  }
}

function Difference({ value }: { value: number }) {
  if (value > 0)
    return (
      <p className="rounded-md bg-green-50 p-3 text-sm text-green-700">{`+${value} → Mouvement d'entrée sera créé`}</p>
    );
  if (value < 0)
    return <p className="rounded-md bg-red-50 p-3 text-sm text-red-700">{`${value} → Mouvement de sortie sera créé`}</p>;
  return <p className="rounded-md bg-slate-100 p-3 text-sm text-slate-600">Aucune correction nécessaire</p>;
}

export function StockCorrectionDialog({ open, onOpenChange, onCorrected }: StockCorrectionDialogProps) {
  const data = useStockDialogData(open, () => listStockArticles());
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<ArticleRecord | null>(null);
  const [current, setCurrent] = useState<CurrentStock>({ stock: 0 });
  const [counted, setCounted] = useState("");
  const [date, setDate] = useState(() => toLocalIsoDate());
  const [saving, setSaving] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const countedRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open) return;
    setSelected(null);
    setSearch("");
    setCounted("");
    setDate(toLocalIsoDate());
  }, [open]);

  useEffect(() => {
    if (!open) return;
    (selected ? countedRef : searchRef).current?.focus();
  }, [open, selected]);

  const searchArticles = useMemo(() => createArticleSearch(data.articles, STOCK_SEARCH_KEYS), [data.articles]);
  const results = useMemo(() => searchArticles(search).slice(0, 20), [searchArticles, search]);

  const choose = async (article: ArticleRecord) => {
    setSelected(article);
    setCounted("");
    setCurrent(await readStock(article, chosenWarehouse(data)));
  };

  const changeWarehouse = async (id: string) => {
    data.setWarehouseId(id);
    if (selected) setCurrent(await readStock(selected, chosenWarehouse({ advanced: data.advanced, warehouseId: id })));
  };

  const readAgain = async () => {
    if (selected) setCurrent(await readStock(selected, chosenWarehouse(data)));
  };

  const countedValue = readQuantity(counted);
  const difference = Number.isFinite(countedValue) && "stock" in current ? countedValue - current.stock : null;

  const save = async () => {
    if (!selected) return;
    if (!Number.isFinite(countedValue) || countedValue < 0) {
      await showMessage("Veuillez entrer une quantité valide.");
      return;
    }
    setSaving(true);
    try {
      const warehouseId = chosenWarehouse(data);
      const createdAt = movementTimestampFromDate(date);
      if (isConsumable(selected)) await correctConsumableStock(selected.id, countedValue, warehouseId, createdAt);
      else await correctProductStock(selected.id, countedValue, warehouseId, createdAt);
      onOpenChange(false);
      onCorrected?.();
    } catch (error) {
      console.error("Failed to correct stock:", error);
      await showMessage(failureText(error, "Erreur lors de la correction du stock."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Corriger le stock</DialogTitle>
          <DialogDescription>Sélectionnez un article et saisissez la quantité réelle pour ajuster le stock.</DialogDescription>
        </DialogHeader>
        {selected ? (
          <div className="space-y-4">
            <ChosenArticle
              article={selected}
              onChange={() => {
                setSelected(null);
                setCounted("");
              }}
            />
            {data.advanced && data.warehouses.length > 0 ? (
              <WarehouseField
                id="stock-correction-warehouse"
                label="Entrepôt"
                warehouses={data.warehouses}
                value={data.warehouseId}
                onChange={(id) => void changeWarehouse(id)}
              />
            ) : null}
            <div>
              <Label>Stock actuel</Label>
              {"stock" in current ? (
                <p className="text-3xl font-bold" data-testid="current-stock">
                  {current.stock}
                </p>
              ) : (
                <ReadFailure reason={current.failure} onRetry={readAgain} />
              )}
            </div>
            <div className="space-y-2">
              <Label htmlFor="stock-correction-counted">Stock réel</Label>
              <DecimalInput
                id="stock-correction-counted"
                ref={countedRef}
                negative
                placeholder="Quantité réelle"
                value={counted}
                onChange={(event) => setCounted(event.target.value)}
              />
            </div>
            <div className="space-y-2">
              <Label htmlFor="stock-correction-date">Date du mouvement</Label>
              <DatePicker id="stock-correction-date" value={date} onChange={setDate} allowClear={false} />
            </div>
            {difference !== null ? <Difference value={difference} /> : null}
          </div>
        ) : (
          <div className="space-y-2">
            <Label htmlFor="stock-correction-search">Rechercher un article</Label>
            <Input
              id="stock-correction-search"
              ref={searchRef}
              placeholder="Nom ou code-barres…"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
            {data.failure !== null ? (
              <ReadFailure reason={data.failure} onRetry={data.reload} />
            ) : (
              <ArticleSearchResults className="max-h-64" results={results} onChoose={(article) => void choose(article)} />
            )}
          </div>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button
            type="button"
            disabled={!selected || counted === "" || saving || !("stock" in current) || difference === 0}
            onClick={() => void save()}
          >
            {saving ? "Correction…" : "Corriger"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
