// Articles, clients and the sales chain (quotation, order, delivery note, invoice, credit note).
import { added, col, CREATED_AT, flag, ID, type TableDef } from "./table";

export const products: TableDef = {
  name: "products",
  columns: [
    ID,
    col("barcode", "TEXT UNIQUE"),
    col("name", "TEXT NOT NULL"),
    col("category", "TEXT"),
    col("unite", "TEXT"),
    col("buy_price", "REAL NOT NULL"),
    col("sell_price", "REAL"),
    col("stock_quantity", "INTEGER NOT NULL DEFAULT 0"),
    added("stock", "REAL NOT NULL DEFAULT 0"),
    added("is_consumable", flag("is_consumable", 0)),
    added("is_service", flag("is_service", 0)),
    added("is_active", flag("is_active", 1)),
    added("barcode_original", "TEXT"),
  ],
};

export const productCategories: TableDef = {
  name: "product_categories",
  columns: [ID, col("name", "TEXT NOT NULL UNIQUE"), col("prefix_code", "TEXT NOT NULL UNIQUE")],
};

export const clients: TableDef = {
  name: "clients",
  columns: [
    ID,
    col("societe", "TEXT NOT NULL"),
    col("nom", "TEXT NOT NULL"),
    col("ville", "TEXT"),
    col("pays", "TEXT"),
    col("num_tel", "TEXT"),
    col("email", "TEXT"),
    added("identifiant", "TEXT"),
    added("is_active", flag("is_active", 1)),
  ],
};

export const quotations: TableDef = {
  name: "quotations",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'draft'"),
    col("total_amount", "REAL NOT NULL DEFAULT 0"),
    col("notes", "TEXT"),
    CREATED_AT,
  ],
  constraints: ["FOREIGN KEY (client_id) REFERENCES clients(id)"],
};

// Quotation, order and invoice lines share one shape; only the parent and the default tax rate differ.
function documentLines(name: string, parentColumn: string, parentTable: string, defaultTva: number): TableDef {
  return {
    name,
    columns: [
      ID,
      col(parentColumn, "INTEGER NOT NULL"),
      col("product_id", "INTEGER NOT NULL"),
      col("quantity", "INTEGER NOT NULL"),
      col("unit_price", "REAL NOT NULL"),
      col("total", "REAL NOT NULL"),
      added("tva_rate", `REAL NOT NULL DEFAULT ${defaultTva}`),
      added("remise", "REAL NOT NULL DEFAULT 0"),
    ],
    constraints: [
      `FOREIGN KEY (${parentColumn}) REFERENCES ${parentTable}(id) ON DELETE CASCADE`,
      "FOREIGN KEY (product_id) REFERENCES products(id)",
    ],
  };
}

export const quotationItems = documentLines("quotation_items", "quotation_id", "quotations", 19);

export const salesOrders: TableDef = {
  name: "sales_orders",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("quotation_id", "INTEGER"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'pending'"),
    col("total_amount", "REAL NOT NULL DEFAULT 0"),
    col("notes", "TEXT"),
    CREATED_AT,
    added("delivery_date", "TEXT"),
  ],
  constraints: [
    "FOREIGN KEY (client_id) REFERENCES clients(id)",
    "FOREIGN KEY (quotation_id) REFERENCES quotations(id)",
  ],
};

export const salesOrderItems = documentLines("sales_order_items", "sales_order_id", "sales_orders", 19);

export const deliveryNotes: TableDef = {
  name: "delivery_notes",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("sales_order_id", "INTEGER"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'pending'"),
    col("notes", "TEXT"),
    col("finalized_at", "TEXT"),
    CREATED_AT,
    added("warehouse_id", "INTEGER REFERENCES warehouses(id)"),
    added("flow_suffix_norm", "TEXT"),
    added("bl_sequence", "INTEGER NOT NULL DEFAULT 1"),
    added("invoice_id", "INTEGER REFERENCES invoices(id)"),
  ],
  constraints: [
    "FOREIGN KEY (client_id) REFERENCES clients(id)",
    "FOREIGN KEY (sales_order_id) REFERENCES sales_orders(id)",
  ],
};

export const deliveryNoteItems: TableDef = {
  name: "delivery_note_items",
  columns: [
    ID,
    col("delivery_note_id", "INTEGER NOT NULL"),
    col("product_id", "INTEGER NOT NULL"),
    col("quantity", "INTEGER NOT NULL"),
    added("unit_price", "REAL"),
    added("tva_rate", "REAL"),
    added("remise", "REAL NOT NULL DEFAULT 0"),
  ],
  constraints: [
    "FOREIGN KEY (delivery_note_id) REFERENCES delivery_notes(id) ON DELETE CASCADE",
    "FOREIGN KEY (product_id) REFERENCES products(id)",
  ],
};

export const returnNotes: TableDef = {
  name: "return_notes",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("delivery_note_id", "INTEGER"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'pending'"),
    col("notes", "TEXT"),
    col("finalized_at", "TEXT"),
    CREATED_AT,
  ],
  constraints: [
    "FOREIGN KEY (client_id) REFERENCES clients(id)",
    "FOREIGN KEY (delivery_note_id) REFERENCES delivery_notes(id)",
  ],
};

export const returnNoteItems: TableDef = {
  name: "return_note_items",
  columns: [
    ID,
    col("return_note_id", "INTEGER NOT NULL"),
    col("product_id", "INTEGER NOT NULL"),
    col("quantity", "INTEGER NOT NULL"),
  ],
  constraints: [
    "FOREIGN KEY (return_note_id) REFERENCES return_notes(id) ON DELETE CASCADE",
    "FOREIGN KEY (product_id) REFERENCES products(id)",
  ],
};

export const invoices: TableDef = {
  name: "invoices",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("delivery_note_id", "INTEGER"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'unpaid'"),
    col("subtotal", "REAL NOT NULL DEFAULT 0"),
    col("tva_rate", "REAL NOT NULL DEFAULT 0.19"),
    col("tva_amount", "REAL NOT NULL DEFAULT 0"),
    col("timbre_fiscal", "REAL NOT NULL DEFAULT 1.000"),
    col("total_amount", "REAL NOT NULL DEFAULT 0"),
    col("paid_amount", "REAL NOT NULL DEFAULT 0"),
    col("notes", "TEXT"),
    CREATED_AT,
    added("sales_order_id", "INTEGER REFERENCES sales_orders(id)"),
    // 1: made from delivery notes, it bills those notes only, even when it records their order;
    // 0: an invoice that records an order bills the whole order.
    added("from_delivery_notes", "INTEGER NOT NULL DEFAULT 0"),
  ],
  constraints: [
    "FOREIGN KEY (client_id) REFERENCES clients(id)",
    "FOREIGN KEY (delivery_note_id) REFERENCES delivery_notes(id)",
  ],
};

export const invoiceItems = documentLines("invoice_items", "invoice_id", "invoices", 0);

export const creditNotes: TableDef = {
  name: "credit_notes",
  columns: [
    ID,
    col("document_number", "TEXT UNIQUE NOT NULL"),
    col("client_id", "INTEGER NOT NULL"),
    col("invoice_id", "INTEGER"),
    col("date", "TEXT NOT NULL"),
    col("status", "TEXT NOT NULL DEFAULT 'pending'"),
    col("amount", "REAL NOT NULL"),
    col("notes", "TEXT"),
    CREATED_AT,
    added("subtotal", "REAL NOT NULL DEFAULT 0"),
    added("tva_rate", "REAL NOT NULL DEFAULT 0"),
    added("tva_amount", "REAL NOT NULL DEFAULT 0"),
    added("total_amount", "REAL NOT NULL DEFAULT 0"),
    added("used_amount", "REAL NOT NULL DEFAULT 0"),
    added("refunded_amount", "REAL NOT NULL DEFAULT 0"),
    added("flow_suffix_norm", "TEXT"),
    added("avoir_sequence", "INTEGER NOT NULL DEFAULT 1"),
  ],
  constraints: [
    "FOREIGN KEY (client_id) REFERENCES clients(id)",
    "FOREIGN KEY (invoice_id) REFERENCES invoices(id)",
  ],
};

export const creditNoteItems: TableDef = {
  name: "credit_note_items",
  columns: [
    ID,
    col("credit_note_id", "INTEGER NOT NULL"),
    col("product_id", "INTEGER NOT NULL"),
    col("quantity", "INTEGER NOT NULL"),
    col("unit_price", "REAL NOT NULL"),
    col("total", "REAL NOT NULL"),
    added("remise", "REAL NOT NULL DEFAULT 0"),
    added("tva_rate", "REAL NOT NULL DEFAULT 0"),
    added("return_to_stock", flag("return_to_stock", 0)),
  ],
  constraints: [
    "FOREIGN KEY (credit_note_id) REFERENCES credit_notes(id) ON DELETE CASCADE",
    "FOREIGN KEY (product_id) REFERENCES products(id)",
  ],
};

export const creditNoteRefunds: TableDef = {
  name: "credit_note_refunds",
  columns: [
    ID,
    col("credit_note_id", "INTEGER NOT NULL REFERENCES credit_notes(id) ON DELETE CASCADE"),
    col("amount", "REAL NOT NULL"),
    col("date", "TEXT NOT NULL"),
    col("payment_method", "TEXT NOT NULL CHECK (payment_method IN ('cash', 'check', 'transfer', 'traite'))"),
    col("reference", "TEXT"),
    col("bank", "TEXT"),
    col("ccb", "TEXT"),
    col("due_date", "TEXT"),
    col("bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    col("notes", "TEXT"),
    CREATED_AT,
    added("depense_id", "INTEGER REFERENCES depenses(id)"),
  ],
};
