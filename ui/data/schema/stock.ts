// Warehouses, the stock ledger of the sales articles and the numbered stock documents.
import { added, col, ID, type TableDef } from "./table";

export const warehouses: TableDef = {
  name: "warehouses",
  columns: [ID, col("name", "TEXT NOT NULL")],
};

export const stockMovements: TableDef = {
  name: "stock_movements",
  columns: [
    ID,
    col("product_id", "INTEGER NOT NULL"),
    col("type", "TEXT NOT NULL CHECK(type IN ('IN','OUT'))"),
    col("quantity", "REAL NOT NULL"),
    col("source", "TEXT"),
    col("reference_id", "INTEGER"),
    col("warehouse_id", "INTEGER"),
    col("created_at", "DATETIME DEFAULT CURRENT_TIMESTAMP"),
    added("notes", "TEXT"),
    added("group_id", "INTEGER"),
  ],
  constraints: [
    "FOREIGN KEY (product_id) REFERENCES products(id)",
    "FOREIGN KEY (warehouse_id) REFERENCES warehouses(id)",
  ],
};

export const stockMovementGroups: TableDef = {
  name: "stock_movement_groups",
  columns: [
    ID,
    col("type", "TEXT NOT NULL CHECK(type IN ('IN','OUT'))"),
    col("source", "TEXT"),
    col("notes", "TEXT"),
    col("created_at", "DATETIME DEFAULT CURRENT_TIMESTAMP"),
    added("doc_number", "INTEGER"),
    added("goods_receipt_id", "INTEGER"),
    added("supplier_invoice_id", "INTEGER"),
  ],
};

// The columns of the index on an article's movements, in both files: every column that the sums of
// an article's stock (by warehouse too, over the whole table on the articles page) read, in their
// order, so that they read the index alone (see the start-up step that creates it).
export const ARTICLE_MOVEMENT_COLUMNS = "product_id, warehouse_id, type, quantity";

// A movement's time stamp as the history orders it: both stored forms ("T" or a space between the
// date and the time) compared as one text. Indexed in this form, so queries must write it alike.
export const movementTimeSql = (alias = ""): string => `REPLACE(${alias ? `${alias}.` : ""}created_at, 'T', ' ')`;

/** The same form of a stamp read back: every T read as a space. */
export const movementTimeKey = (stamp: string): string => stamp.replaceAll("T", " ");
