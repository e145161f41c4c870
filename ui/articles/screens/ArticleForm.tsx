// The create/edit form of an article (product, service or consumable). It checks what it can and
// hands the record to `onSave`; the page writes it and closes the form on success. A save refused
// for a taken code (`BarcodeTakenError`, rethrown by `onSave`) is shown under the code field.
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { message as showMessage } from "../../host/dialog";
import { isBlankText } from "../../data/blankText";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
} from "../../kit";
import { readTypedAmount } from "../../data/typedNumber";
import { BarcodeTakenError, getBarcodeMode, type BarcodeMode } from "../services/articleCodes";
import type { ArticleFormRecord } from "../services/catalogue";
import type { ArticleRecord } from "../services/types";

export interface ArticleFormProps {
  product?: ArticleRecord | null;
  onSave: (record: ArticleFormRecord) => void | Promise<void>;
  onCancel: () => void;
}

type Field = "barcode" | "name" | "category" | "buy" | "sell";

const REQUIRED_MESSAGE = "Veuillez remplir ce champ.";

// Prices take any number, negatives included, to the millime; a refused text reads as no number.
const priceOf = (text: string) => readTypedAmount(text, { negative: true }) ?? Number.NaN;

const priceText = (value: number | null | undefined) =>
  value === null || value === undefined ? "" : String(value);

function FieldMessage({ children }: { children: ReactNode }) {
  return children ? <p className="text-sm text-red-600">{children}</p> : null;
}

export function ArticleForm({ product, onSave, onCancel }: ArticleFormProps) {
  const editing = Boolean(product);
  const [mode, setMode] = useState<BarcodeMode>("auto");
  const [barcode, setBarcode] = useState(product?.barcode ?? "");
  const [barcodeError, setBarcodeError] = useState("");
  const [name, setName] = useState(product?.name ?? "");
  const [category, setCategory] = useState(product?.category ?? "");
  const [unite, setUnite] = useState(product?.unite ?? "");
  const [consumable, setConsumable] = useState(Number(product?.is_consumable) === 1);
  const [service, setService] = useState(Number(product?.is_service) === 1);
  const [buyPrice, setBuyPrice] = useState(service ? "" : priceText(product?.buy_price));
  const [sellPrice, setSellPrice] = useState(consumable ? "" : priceText(product?.sell_price));
  const [missing, setMissing] = useState<Set<Field>>(new Set());
  const [submitting, setSubmitting] = useState(false);

  useEffect(() => {
    let current = true;
    void getBarcodeMode().then((found) => current && setMode(found));
    return () => {
      current = false;
    };
  }, []);

  const manual = mode === "manual";
  const clearMissing = (field: Field) =>
    setMissing((current) => {
      if (!current.has(field)) return current;
      const next = new Set(current);
      next.delete(field);
      return next;
    });

  const requiredEmpty = (): Set<Field> => {
    const empty = new Set<Field>();
    if (manual && barcode.trim() === "") empty.add("barcode");
    if (isBlankText(name)) empty.add("name");
    if (!editing && category.trim() === "") empty.add("category");
    if (!service && buyPrice.trim() === "") empty.add("buy");
    if (!consumable && sellPrice.trim() === "") empty.add("sell");
    return empty;
  };

  const buildRecord = (): ArticleFormRecord | null => {
    let code = "";
    if (manual) {
      code = barcode.trim();
      if (code === "") {
        setBarcodeError("Le code-barres est obligatoire.");
        return null;
      }
    } else {
      if (!editing && category.trim() === "") {
        void showMessage("Veuillez renseigner une catégorie pour générer le code-barres.");
        return null;
      }
      code = product?.barcode ?? "";
    }
    const base = {
      barcode: code,
      name,
      category: category.trim(),
      unite: unite.trim() === "" ? null : unite.trim(),
      stock_quantity: 0 as const,
      stock: 0 as const,
    };
    const sell = priceOf(sellPrice);
    if (service) {
      if (Number.isNaN(sell)) {
        void showMessage("Veuillez remplir le prix de vente correctement.");
        return null;
      }
      return { ...base, buy_price: 0, sell_price: sell, is_consumable: 0, is_service: 1 };
    }
    const buy = priceOf(buyPrice);
    if (Number.isNaN(buy)) {
      void showMessage("Veuillez remplir le prix d'achat correctement.");
      return null;
    }
    if (consumable) return { ...base, buy_price: buy, sell_price: null, is_consumable: 1, is_service: 0 };
    if (Number.isNaN(sell)) {
      void showMessage("Veuillez remplir le prix de vente correctement.");
      return null;
    }
    return { ...base, buy_price: buy, sell_price: sell, is_consumable: 0, is_service: 0 };
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    const empty = requiredEmpty();
    setMissing(empty);
    if (empty.size > 0) return;
    setSubmitting(true);
    try {
      const record = buildRecord();
      if (record) await onSave(record);
    } catch (error) {
      // The save refuses a code another article holds; it is shown under the code field.
      if (error instanceof BarcodeTakenError) {
        setBarcodeError(`Le code-barres « ${error.code} » existe déjà. Veuillez en saisir un autre.`);
        return;
      }
      console.error("Failed to check the article form:", error);
      await showMessage("Erreur lors de l'enregistrement de l'article");
    } finally {
      setSubmitting(false);
    }
  };

  const missingMessage = (field: Field) => (missing.has(field) ? REQUIRED_MESSAGE : null);

  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{editing ? "Modifier l'article" : "Ajouter un article"}</DialogTitle>
        </DialogHeader>
        <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
          <div className="space-y-2">
            <Label htmlFor="article-barcode">Code-barres</Label>
            {manual ? (
              <Input
                id="article-barcode"
                value={barcode}
                onChange={(event) => {
                  setBarcode(event.target.value);
                  setBarcodeError("");
                  clearMissing("barcode");
                }}
              />
            ) : (
              <Input
                id="article-barcode"
                readOnly
                className="bg-muted text-muted-foreground"
                value={editing ? (product?.barcode ?? "") : "Généré à l'enregistrement"}
              />
            )}
            {!manual && !editing ? (
              <p className="text-xs text-muted-foreground">Généré automatiquement à l'enregistrement</p>
            ) : null}
            <FieldMessage>{missingMessage("barcode")}</FieldMessage>
            {barcodeError ? <p className="text-sm text-red-600">{barcodeError}</p> : null}
          </div>
          <div className="space-y-2">
            <Label htmlFor="article-name">Nom de l'article</Label>
            <Input
              id="article-name"
              value={name}
              onChange={(event) => {
                setName(event.target.value);
                clearMissing("name");
              }}
            />
            <FieldMessage>{missingMessage("name")}</FieldMessage>
          </div>
          <div className="space-y-2">
            <Label htmlFor="article-category">Catégorie</Label>
            <Input
              id="article-category"
              value={category}
              onChange={(event) => {
                setCategory(event.target.value);
                clearMissing("category");
              }}
            />
            <FieldMessage>{missingMessage("category")}</FieldMessage>
          </div>
          <div className="space-y-2">
            <Label htmlFor="article-unit">Unité</Label>
            <Input
              id="article-unit"
              placeholder="ex. kg, L, m, pièce, carton..."
              value={unite}
              onChange={(event) => setUnite(event.target.value)}
            />
          </div>
          <label className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={consumable}
              disabled={service}
              onChange={(event) => {
                setConsumable(event.target.checked);
                if (event.target.checked) setSellPrice("");
              }}
            />
            Article consommable (suivi entrée / sortie de stock)
          </label>
          <label className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={service}
              disabled={consumable}
              onChange={(event) => {
                setService(event.target.checked);
                if (event.target.checked) setBuyPrice("");
              }}
            />
            Service (pas de stock — uniquement prix de vente)
          </label>
          <div className="grid grid-cols-2 gap-3">
            {!service ? (
              <div className="space-y-2">
                <Label htmlFor="article-buy-price">Prix d'achat (TND)</Label>
                <DecimalInput
                  id="article-buy-price"
                  negative
                  value={buyPrice}
                  onChange={(event) => {
                    setBuyPrice(event.target.value);
                    clearMissing("buy");
                  }}
                />
                <FieldMessage>{missingMessage("buy")}</FieldMessage>
              </div>
            ) : null}
            {!consumable ? (
              <div className="space-y-2">
                <Label htmlFor="article-sell-price">Prix de vente (TND)</Label>
                <DecimalInput
                  id="article-sell-price"
                  negative
                  value={sellPrice}
                  onChange={(event) => {
                    setSellPrice(event.target.value);
                    clearMissing("sell");
                  }}
                />
                <FieldMessage>{missingMessage("sell")}</FieldMessage>
              </div>
            ) : null}
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onCancel}>
              Annuler
            </Button>
            <Button type="submit" disabled={submitting}>
              {editing ? "Mettre à jour" : "Ajouter"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
