// Suppliers and the purchasing documents (supplier invoices, purchase orders, goods receipts).
import { added, col, CREATED_AT, flag, ID, type TableDef } from "./table";

const SUPPLIER_TEXT_COLUMNS = [
  "gerant",
  "portable",
  "web",
  "postal_code",
  "ville",
  "pays",
  "fax",
  "type_identifiant",
  "identifiant",
  "activite",
  "email",
  "categorie_contribuable",
  "date_naissance",
  "pays_identifiant",
];

export const fournisseurs: TableDef = {
  name: "fournisseurs",
  columns: [
    ID,
    col("societe", "TEXT NOT NULL"),
    col("contact_person", "TEXT"),
    col("phone", "TEXT"),
    col("address", "TEXT"),
    ...SUPPLIER_TEXT_COLUMNS.map((name) => added(name, "TEXT")),
    added("is_resident", flag("is_resident", 1)),
    added("is_active", flag("is_active", 1)),
  ],
};

// The three supplier documents open with the same header columns.
function supplierDocumentHeader() {
  return [
    ID,
    col("document_number", "TEXT NOT NULL"),
    col("fournisseur_id", "INTEGER NOT NULL"),
    col("date", "TEXT NOT NULL"),
    col("subtotal", "REAL NOT NULL DEFAULT 0"),
    col("tva_rate", "REAL NOT NULL DEFAULT 0"),
    col("tva_amount", "REAL NOT NULL DEFAULT 0"),
    col("total_amount", "REAL NOT NULL DEFAULT 0"),
  ];
}

const SUPPLIER_KEY = "FOREIGN KEY (fournisseur_id) REFERENCES fournisseurs(id)";

export const supplierInvoices: TableDef = {
  name: "supplier_invoices",
  columns: [
    ...supplierDocumentHeader(),
    col("paid_amount", "REAL NOT NULL DEFAULT 0"),
    col("notes", "TEXT"),
    col("status", "TEXT NOT NULL DEFAULT 'recorded'"),
    CREATED_AT,
  ],
  constraints: [SUPPLIER_KEY],
};

// Purchasing lines share one shape. product_id is -1 on a free-label line, so the stored shape
// declares no key to products.
function purchasingLines(
  name: string,
  parentColumn: string,
  parentTable: string,
  { remiseAdded }: { remiseAdded: boolean },
): TableDef {
  const remise = "REAL NOT NULL DEFAULT 0";
  return {
    name,
    columns: [
      ID,
      col(parentColumn, "INTEGER NOT NULL"),
      col("product_id", "INTEGER NOT NULL"),
      col("quantity", "REAL NOT NULL"),
      col("unit_price", "REAL NOT NULL"),
      col("tva_rate", "REAL NOT NULL"),
      col("total", "REAL NOT NULL"),
      col("free_label", "TEXT"),
      remiseAdded ? added("remise", remise) : col("remise", remise),
    ],
    constraints: [`FOREIGN KEY (${parentColumn}) REFERENCES ${parentTable}(id) ON DELETE CASCADE`],
  };
}

export const supplierInvoiceItems = purchasingLines("supplier_invoice_items", "supplier_invoice_id", "supplier_invoices", {
  remiseAdded: true,
});

// What the first table creations make of supplier_invoice_items: a key to products and neither
// free_label nor remise. Every file is rebuilt into the stored shape above.
export const supplierInvoiceItemsCreation: TableDef = {
  name: "supplier_invoice_items",
  columns: supplierInvoiceItems.columns.filter((c) => c.name !== "free_label" && c.name !== "remise"),
  constraints: [...supplierInvoiceItems.constraints!, "FOREIGN KEY (product_id) REFERENCES products(id)"],
};

export const supplierPurchaseOrders: TableDef = {
  name: "supplier_purchase_orders",
  columns: [
    ...supplierDocumentHeader(),
    col("notes", "TEXT"),
    col("status", "TEXT NOT NULL DEFAULT 'draft'"),
    CREATED_AT,
  ],
  constraints: [SUPPLIER_KEY],
};

export const supplierPurchaseOrderItems = purchasingLines(
  "supplier_purchase_order_items",
  "supplier_purchase_order_id",
  "supplier_purchase_orders",
  { remiseAdded: true },
);

export const goodsReceipts: TableDef = {
  name: "goods_receipts",
  columns: [
    ...supplierDocumentHeader(),
    col("notes", "TEXT"),
    col("invoice_status", "TEXT NOT NULL DEFAULT 'non_transforme'"),
    col("supplier_invoice_id", "INTEGER"),
    col("stock_movement_group_id", "INTEGER"),
    CREATED_AT,
  ],
  constraints: [SUPPLIER_KEY],
};

export const goodsReceiptItems = purchasingLines("goods_receipt_items", "goods_receipt_id", "goods_receipts", {
  remiseAdded: false,
});
