// Shapes shared by the stock ledger, the movement groups and the consumable articles.
import type { consumable_articles, products } from "../../data/records";

export type StockMovementType = "IN" | "OUT";

export type StockMovementSource =
  | "bl"
  | "achat"
  | "manual"
  | "retour"
  | "sortie_stock"
  | "correction"
  | "bon_reception"
  | "facture_fournisseur"
  | "avoir";

export type StockMode = "simple" | "advanced";

export interface StockModeInfo {
  mode: StockMode;
  numberOfWarehouses: number;
}

export interface Warehouse {
  id: number;
  name: string;
}

export interface StockMovementInput {
  product_id: number;
  type: StockMovementType;
  quantity: number;
  source: StockMovementSource | string;
  reference_id?: number | null;
  warehouse_id?: number | null;
  notes?: string | null;
  created_at?: string | null;
  group_id?: number | null;
}

export interface WarehouseStockRow {
  warehouse_id: number;
  warehouse_name: string;
  stock: number;
}

export interface StockMovementFilters {
  dateFrom?: string;
  dateTo?: string;
  productName?: string;
  category?: string;
  type?: StockMovementType;
  warehouseId?: number;
  source?: StockMovementSource | string;
}

/** A part of a movement list: an SQL condition on the movements (aliased sm) with its values, and a cap. */
export interface MovementSlice {
  where?: string;
  values?: readonly unknown[];
  limit?: number;
}

export interface StockMovementRow {
  id: number;
  product_id: number;
  product_name: string | null;
  product_category: string | null;
  type: StockMovementType;
  quantity: number;
  warehouse_id: number | null;
  warehouse_name: string | null;
  source: string | null;
  reference_id: number | null;
  source_document_number: string | null;
  created_at: string | null;
  notes: string | null;
  group_id: number | null;
  is_consumable?: boolean;
  is_group?: boolean;
  line_count?: number;
}

export type ConsumableArticle = consumable_articles;

/** One article of either database, as lists, pickers and stock dialogs hand it around. */
export interface ArticleRecord extends Omit<products, "is_active" | "barcode_original"> {
  is_active?: number;
  barcode_original?: string | null;
}
