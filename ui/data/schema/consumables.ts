// Tables of the consumables file: its markers, the consumable articles and their stock ledger.
import { added, col, flag, ID, type TableDef } from "./table";

export const schemaMeta: TableDef = {
  name: "schema_meta",
  columns: [col("key", "TEXT PRIMARY KEY"), col("value", "TEXT NOT NULL")],
};

export const consumableArticles: TableDef = {
  name: "consumable_articles",
  columns: [
    ID,
    col("barcode", "TEXT UNIQUE"),
    col("name", "TEXT NOT NULL"),
    col("category", "TEXT"),
    col("unite", "TEXT"),
    col("buy_price", "REAL NOT NULL"),
    col("stock_quantity", "INTEGER NOT NULL DEFAULT 0"),
    col("stock", "REAL NOT NULL DEFAULT 0"),
    added("is_active", flag("is_active", 1)),
  ],
};

export const consumableStockMovements: TableDef = {
  name: "consumable_stock_movements",
  columns: [
    ID,
    col("product_id", "INTEGER NOT NULL"),
    col("type", "TEXT NOT NULL CHECK(type IN ('IN','OUT'))"),
    col("quantity", "REAL NOT NULL"),
    col("source", "TEXT"),
    col("reference_id", "INTEGER"),
    col("warehouse_id", "INTEGER"),
    col("created_at", "DATETIME DEFAULT CURRENT_TIMESTAMP"),
    col("notes", "TEXT"),
    added("group_id", "INTEGER"),
  ],
  constraints: ["FOREIGN KEY (product_id) REFERENCES consumable_articles(id)"],
};
