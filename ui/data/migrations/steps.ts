// The migration steps, in the order the start-up runs them. Each can run at every start: a column
// addition that finds its column fails and is ignored, each rebuild first checks whether it is
// needed, and seeds and backfills touch only the rows that still need them.
import { resyncSequencesWhereNeeded, sequencesUnsettled } from "./sequence";
import { fournisseurs, supplierInvoiceItems, supplierInvoices, supplierPurchaseOrderItems } from "../schema/purchasing";
import {
  clients,
  creditNoteItems,
  creditNoteRefunds,
  creditNotes,
  deliveryNoteItems,
  deliveryNotes,
  invoiceItems,
  invoices,
  productCategories,
  products,
  quotationItems,
  salesOrderItems,
  salesOrders,
} from "../schema/sales";
import { ARTICLE_MOVEMENT_COLUMNS, movementTimeSql, stockMovementGroups, stockMovements } from "../schema/stock";
import { createTableSql } from "../schema/table";
import {
  bankAccountMovements,
  bankAccounts,
  caisseMovements,
  depenseLibelles,
  depenses,
  manualReleveEntries,
  portefeuilleItems,
  reglements,
} from "../schema/treasury";
import { oddInvoiceNumberIndexSql, salesNumberIndexesSql } from "../counters";
import type { Executor } from "../database";
import { WIDEST_VALUE_INDEXES } from "../widestKeys";
import { addColumnsStep, additionSql } from "./columns";
import { ADVANCES_TO_REFRESH, ensureAvanceAllocationsTable, refreshAdvanceApplications } from "./advances";
import { copyWhenPresent, rebuildTable } from "./rebuild";
import { columnNames, indexSql, indexStep, type Step } from "./step";

const createStep = (name: string, sql: string): Step => ({ name, policy: "stop", run: (db) => db.execute(sql).then(() => undefined) });


// Labels already catalogued are left out before the insert: an ignored duplicate would still move
// the table's sequence on at every start.
const UNCATALOGUED_LABELS = `FROM depenses d
  WHERE d.libelle IS NOT NULL AND TRIM(d.libelle) <> ''
    AND NOT EXISTS (SELECT 1 FROM depense_libelles l WHERE l.label = TRIM(d.libelle))`;

// Step 1, right after the creation of depense_libelles.
export const seedExpenseLabels: Step = {
  name: "seed expense labels",
  policy: "ignore",
  pending: { sql: `EXISTS (SELECT 1 ${UNCATALOGUED_LABELS})` },
  async run(db) {
    await db.execute(
      `INSERT OR IGNORE INTO depense_libelles (label, last_used_at) SELECT DISTINCT TRIM(d.libelle), datetime('now') ${UNCATALOGUED_LABELS}`,
    );
  },
};

// Step 2, after the counter resync. An older category table without prefix codes is dropped
// (articles keep their category text) and created anew; `syncInitialSequences` follows it.
export async function ensureProductCategoriesSchema(db: Executor): Promise<void> {
  const existing = await columnNames(db, productCategories.name);
  if (existing.length > 0 && productCategories.columns.some((c) => !existing.includes(c.name))) {
    console.warn("product_categories: legacy schema detected — dropping and recreating with prefix_code column");
    await db.execute("DROP TABLE product_categories");
  }
  await db.execute(createTableSql(productCategories));
}

// The end of step 2: the sequences of clients and suppliers back to their largest ids, written
// only where they differ from it.
const INITIAL_SEQUENCES = [clients.name, fournisseurs.name];

export const syncInitialSequences: Step = {
  name: "sync initial table sequences",
  policy: { log: "Failed to sync initial table sequences:", level: "warn" },
  refresh: true,
  pending: sequencesUnsettled(INITIAL_SEQUENCES),
  run: (db) => resyncSequencesWhereNeeded(db, INITIAL_SEQUENCES),
};

const notNullColumn = async (db: Executor, table: string, column: string): Promise<boolean> => {
  const rows = await db.select<{ notnull: number }>('SELECT "notnull" FROM pragma_table_info(?) WHERE name = ?', [table, column]);
  return rows.length > 0 && Number(rows[0].notnull) === 1;
};

// Step 11: older files carry a unique index on the supplier's reference, which is not unique.
export async function migrateSupplierInvoiceManualRef(db: Executor): Promise<void> {
  const indexes = await db.select<{ name: string; unique: number }>('SELECT name, "unique" FROM pragma_index_list(?)', [
    supplierInvoices.name,
  ]);
  let uniqueOnReference = false;
  for (const index of indexes) {
    if (Number(index.unique) !== 1) continue;
    const columns = await db.select<{ name: string }>("SELECT name FROM pragma_index_info(?)", [index.name]);
    if (columns.length === 1 && columns[0].name === "document_number") uniqueOnReference = true;
  }
  if (!uniqueOnReference) return;
  await rebuildTable(db, {
    table: supplierInvoices,
    copyName: "supplier_invoices__manual_ref",
    leftover: "drop",
    source: (column, old) => {
      if (!old.has(column)) return undefined;
      if (column === "paid_amount") return "COALESCE(paid_amount, 0)";
      if (column === "status") return "COALESCE(status, 'recorded')";
      return column;
    },
  });
}

// Step 13: the sale price became optional.
export async function migrateNullableSellPrice(db: Executor): Promise<void> {
  if (!(await notNullColumn(db, products.name, "sell_price"))) return;
  await rebuildTable(db, {
    table: products,
    copyName: "products__sell_null",
    leftover: "drop",
    source: (column, old) =>
      column === "is_consumable" && old.has(column) ? "COALESCE(is_consumable, 0)" : copyWhenPresent(column, old),
  });
}

// Step 25: instruments issued for expenses have an origin and no customer payment.
const INSTRUMENT_COPIED_AS_IS = new Set([
  "id",
  "reglement_id",
  "type",
  "reference",
  "client_name",
  "amount",
  "payment_date",
  "due_date",
  "bank",
  "ccb",
  "status",
  "created_at",
]);

export async function migrateOutgoingInstruments(db: Executor): Promise<void> {
  const old = await columnNames(db, portefeuilleItems.name);
  if (old.includes("origin") && !(await notNullColumn(db, portefeuilleItems.name, "reglement_id"))) return;
  await rebuildTable(db, {
    table: portefeuilleItems,
    copyName: "portefeuille_items__outgoing",
    leftover: "merge",
    source: (column, present) => {
      if (INSTRUMENT_COPIED_AS_IS.has(column)) return column;
      // An old table that already tells issued instruments apart keeps that.
      if (column === "origin") return present.has("origin") ? "COALESCE(origin, 'client')" : "'client'";
      return present.has(column) ? column : "NULL";
    },
  });
}

// Step 28: supplier invoice lines may name no article (product_id -1), so the key to products goes.
export async function dropSupplierInvoiceItemProductKey(db: Executor): Promise<void> {
  const keys = await db.select<{ table: string }>('SELECT "table" FROM pragma_foreign_key_list(?)', [
    supplierInvoiceItems.name,
  ]);
  if (!keys.some((k) => k.table === products.name)) return;
  await rebuildTable(db, {
    table: supplierInvoiceItems,
    copyName: "supplier_invoice_items__no_product_fk",
    leftover: "drop",
    source: (column, old) => {
      if (column === "remise") return old.has("remise") ? "COALESCE(remise, 0)" : undefined;
      return copyWhenPresent(column, old);
    },
  });
}

// Step 4: the stored stock starts as the sum of the article's movements. The addition and the
// computation commit together, so an interrupted start cannot leave the column at 0 for good.
// A file that has the column already is left alone (the addition would fail).
const addProductStock: Step = {
  name: "products.stock",
  policy: "ignore",
  run: async (db) => {
    if ((await columnNames(db, products.name)).includes("stock")) return;
    await db.transaction(async (tx) => {
      await tx.execute(additionSql([products, "stock"]));
      await tx.execute(
        `UPDATE products SET stock = COALESCE((
           SELECT SUM(CASE WHEN m.type = 'IN' THEN m.quantity WHEN m.type = 'OUT' THEN -m.quantity ELSE 0 END)
           FROM stock_movements m WHERE m.product_id = products.id), 0)`,
      );
    });
  },
};

const UNLINKED_DELIVERY_NOTES =
  "invoice_id IS NULL AND EXISTS (SELECT 1 FROM invoices i WHERE i.delivery_note_id = delivery_notes.id)";
const UNTYPED_SUPPLIERS = "type_identifiant IS NULL OR TRIM(type_identifiant) = ''";
const OLD_INSTRUMENT_STATUSES: ReadonlyArray<[string, readonly string[]]> = [
  ["en_banque", ["depose", "deposé"]],
  ["impaye", ["rejete", "rejeté"]],
];
// Deactivated articles keep their code aside and carry a suffix that frees it: codes suffixed by an
// older version without the copy aside, then deactivated articles not yet suffixed.
const SUFFIXED_WITHOUT_ORIGINAL = "barcode_original IS NULL AND instr(barcode, '#SUPPR-') > 0";
const INACTIVE_NOT_SUFFIXED = "is_active = 0 AND barcode IS NOT NULL AND instr(barcode, '#SUPPR-') = 0";

// The lines, payments and instruments of one document or client, read by their owner's id wherever
// one of them is opened, summed or listed.
const LOOKUP_INDEXES: ReadonlyArray<readonly [string, string]> = [
  ["invoice_items", "invoice_id"],
  ["delivery_note_items", "delivery_note_id"],
  ["reglements", "invoice_id"],
  ["reglements", "client_id"],
  ["reglements", "sales_order_id"],
  ["invoices", "client_id"],
  ["invoices", "sales_order_id"],
  ["invoices", "delivery_note_id"],
  ["delivery_notes", "sales_order_id"],
  ["delivery_notes", "invoice_id"],
  ["sales_orders", "quotation_id"],
  ["portefeuille_items", "reglement_id"],
];

// The lists read newest first: walked backwards, each index (its entries end with the id) gives
// the rows in the list's order without a sort of the whole table. The movement history orders by
// the time stamp with its T read as a space, so its index is on that expression.
const LIST_ORDER_INDEXES: ReadonlyArray<readonly [string, string]> = [
  ["invoices", "created_at"],
  ["quotations", "created_at"],
  ["sales_orders", "created_at"],
  ["delivery_notes", "created_at"],
  ["credit_notes", "created_at"],
  ["supplier_invoices", "created_at"],
  ["supplier_purchase_orders", "created_at"],
  ["goods_receipts", "created_at"],
  ["reglements", "date"],
  ["depenses", "date"],
  ["caisse_movements", "date"],
  ["bank_account_movements", "date, bank_account_id"],
  ["stock_movements", movementTimeSql()],
  ["stock_movement_groups", movementTimeSql()],
];

// Reads that sum or list most of a table by its owner read these indexes alone: each holds every
// column they use, in their order. An article's movements are summed by article (and warehouse, over
// the whole table on the articles page); an account's by account, before and along its statement,
// whose lines follow by date and id. On an index of the owner only, each row of the busiest article
// or account is looked up in the table, scattered, which costs more than a scan of it.
const COVERING_MOVEMENT_INDEXES: ReadonlyArray<readonly [string, string]> = [
  ["stock_movements", ARTICLE_MOVEMENT_COLUMNS],
  ["bank_account_movements", "bank_account_id, date, id, movement_type, amount"],
];

// What is paid on an invoice sums its counting payments by invoice (every list, status and rest due
// of invoices): this index holds each column of that sum, so that the sum reads no payment row, in
// place of the index on the invoice alone.
const PAYMENT_SUM_INDEX: readonly [string, string] = ["reglements", "invoice_id, counts_for_invoice, type, amount"];

// The payments list's footer counts and sums every payment of a listed client (the join on the
// client, the type, what was received): this index holds those columns, in place of the index on
// the client alone, so that the footer reads no payment row.
const PAYMENT_LIST_INDEX: readonly [string, string] = ["reglements", "client_id, type, payment_method, amount"];

// The reports look lines up by their owner for the documents they keep alone: the sales orders'
// list sums each order's lines, a delivery note's line takes what it lacks from its order's line
// of the same article, the advances' lists date each advance by its allocations, and a client's
// sheet reads that client's allocations.
const REPORT_LOOKUP_INDEXES: ReadonlyArray<readonly [string, string]> = [
  ["sales_order_items", "sales_order_id"],
  ["avance_allocations", "avance_reglement_id"],
  ["avance_allocations", "client_id"],
];

// Steps 3 to 39, in order.
export const MIGRATION_STEPS: readonly Step[] = [
  addColumnsStep("3 invoice, payment and rate columns", [
    [invoices, "sales_order_id"],
    [invoiceItems, "tva_rate"],
    [reglements, "invoice_id"],
    [reglements, "type"],
    [reglements, "sales_order_id"],
    [bankAccounts, "starting_balance"],
    ...["reference", "bank", "ccb", "due_date", "bank_account_destination_id", "destination"].map(
      (c) => [reglements, c] as const,
    ),
    ...["portefeuille_status", "client_name_snapshot", "invoice_suffix"].map((c) => [reglements, c] as const),
    [quotationItems, "tva_rate"],
    [salesOrderItems, "tva_rate"],
  ]),
  addProductStock,
  addColumnsStep(
    "5 delivery note columns",
    ["warehouse_id", "flow_suffix_norm", "bl_sequence", "invoice_id"].map((c) => [deliveryNotes, c] as const),
  ),
  {
    name: "6 invoice links of delivery notes",
    policy: { log: "delivery_notes invoice_id backfill failed:" },
    refresh: true,
    pending: { sql: `EXISTS (SELECT 1 FROM delivery_notes WHERE ${UNLINKED_DELIVERY_NOTES})` },
    async run(db) {
      await db.execute(
        `UPDATE delivery_notes SET invoice_id = (
           SELECT MIN(i.id) FROM invoices i WHERE i.delivery_note_id = delivery_notes.id)
         WHERE ${UNLINKED_DELIVERY_NOTES}`,
      );
    },
  },
  addColumnsStep(
    "7 supplier columns",
    fournisseurs.columns
      .filter((c) => c.added && c.name !== "is_active")
      .map((c) => [fournisseurs, c.name] as const),
  ),
  {
    name: "8 supplier identifier type",
    policy: "ignore",
    refresh: true,
    pending: { sql: `EXISTS (SELECT 1 FROM fournisseurs WHERE ${UNTYPED_SUPPLIERS})` },
    async run(db) {
      await db.execute(`UPDATE fournisseurs SET type_identifiant = '1' WHERE ${UNTYPED_SUPPLIERS}`);
    },
  },
  addColumnsStep("9 article, client, line and movement columns", [
    [products, "is_consumable"],
    [products, "is_service"],
    [products, "unite"],
    [clients, "identifiant"],
    [deliveryNoteItems, "unit_price"],
    [deliveryNoteItems, "tva_rate"],
    [stockMovements, "notes"],
  ]),
  createStep("10 stock_movement_groups", createTableSql(stockMovementGroups)),
  addColumnsStep("10 stock group columns", [
    [stockMovements, "group_id"],
    [stockMovementGroups, "doc_number"],
    [stockMovementGroups, "goods_receipt_id"],
    [stockMovementGroups, "supplier_invoice_id"],
    [supplierInvoices, "paid_amount"],
  ]),
  { name: "11 supplier references", policy: "stop", run: migrateSupplierInvoiceManualRef },
  addColumnsStep("12 expense supplier invoice", [[depenses, "supplier_invoice_id"]]),
  {
    name: "13 nullable sale price",
    policy: { log: "Migration sell_price nullable failed:" },
    run: migrateNullableSellPrice,
  },
  addColumnsStep("14 instrument and movement columns", [
    [reglements, "counts_for_invoice"],
    [portefeuilleItems, "bank_account_id", "INTEGER REFERENCES bank_accounts(id)"],
    [portefeuilleItems, "original_impaye_id", "INTEGER REFERENCES portefeuille_items(id)"],
    [portefeuilleItems, "resolved_by_reglement_id", "INTEGER REFERENCES reglements(id)"],
    [portefeuilleItems, "resolution_type", "TEXT"],
    [portefeuilleItems, "resolved_at", "TEXT"],
    [portefeuilleItems, "recette_id", "INTEGER REFERENCES recettes(id)"],
    [caisseMovements, "treasury_transfer_id"],
    [caisseMovements, "recette_id", "INTEGER REFERENCES recettes(id)"],
    [bankAccountMovements, "treasury_transfer_id"],
    [bankAccountMovements, "recette_id", "INTEGER REFERENCES recettes(id)"],
  ]),
  addColumnsStep("15 discount columns", [
    [quotationItems, "remise"],
    [salesOrderItems, "remise"],
    [deliveryNoteItems, "remise"],
    [invoiceItems, "remise"],
    [creditNoteItems, "remise"],
    [creditNoteItems, "tva_rate"],
    [creditNoteItems, "return_to_stock"],
  ]),
  addColumnsStep("16 credit note columns", [
    ...["subtotal", "tva_rate", "tva_amount", "total_amount", "used_amount", "refunded_amount"].map(
      (c) => [creditNotes, c] as const,
    ),
    [creditNotes, "flow_suffix_norm"],
    [creditNotes, "avoir_sequence"],
    [reglements, "credit_note_id"],
  ]),
  createStep("17 credit_note_refunds", createTableSql(creditNoteRefunds)),
  addColumnsStep("17 refund columns", [
    [caisseMovements, "credit_note_refund_id"],
    [bankAccountMovements, "credit_note_refund_id"],
    [creditNoteRefunds, "depense_id"],
  ]),
  {
    name: "18 instrument statuses",
    policy: "ignore",
    refresh: true,
    pending: {
      sql: "EXISTS (SELECT 1 FROM portefeuille_items WHERE status IN (SELECT value FROM json_each(?)))",
      values: [JSON.stringify(OLD_INSTRUMENT_STATUSES.flatMap(([, old]) => old))],
    },
    async run(db) {
      for (const [status, old] of OLD_INSTRUMENT_STATUSES) {
        await db.execute("UPDATE portefeuille_items SET status = ? WHERE status IN (SELECT value FROM json_each(?))", [
          status,
          JSON.stringify(old),
        ]);
      }
    },
  },
  addColumnsStep("19 applied advance amount", [[reglements, "amount_applied"]]),
  { name: "20 advance allocations", policy: "stop", run: ensureAvanceAllocationsTable },
  {
    name: "20 advance applications",
    policy: "stop",
    refresh: true,
    pending: ADVANCES_TO_REFRESH,
    run: refreshAdvanceApplications,
  },
  createStep("21 manual_releve_entries", createTableSql(manualReleveEntries)),
  addColumnsStep("21 manual statement links", [
    [caisseMovements, "manual_releve_entry_id"],
    [bankAccountMovements, "manual_releve_entry_id"],
    [manualReleveEntries, "caisse_movement_id"],
    [manualReleveEntries, "bank_movement_id"],
  ]),
  addColumnsStep("22 article deactivation columns", [
    [products, "is_active"],
    [products, "barcode_original"],
  ]),
  {
    name: "22 codes of deactivated articles",
    policy: "ignore",
    refresh: true,
    pending: { sql: `EXISTS (SELECT 1 FROM products WHERE (${SUFFIXED_WITHOUT_ORIGINAL}) OR (${INACTIVE_NOT_SUFFIXED}))` },
    async run(db) {
      await db.execute(
        `UPDATE products SET barcode_original = substr(barcode, 1, instr(barcode, '#SUPPR-') - 1) WHERE ${SUFFIXED_WITHOUT_ORIGINAL}`,
      );
      await db.execute(
        `UPDATE products SET barcode_original = barcode, barcode = barcode || '#SUPPR-' || id WHERE ${INACTIVE_NOT_SUFFIXED}`,
      );
    },
  },
  addColumnsStep("23 active flags", [
    [clients, "is_active"],
    [fournisseurs, "is_active"],
    [depenseLibelles, "is_active"],
  ]),
  addColumnsStep("24 purchasing line columns", [
    [supplierInvoiceItems, "free_label"],
    [supplierPurchaseOrderItems, "remise"],
    [supplierInvoiceItems, "remise"],
  ]),
  {
    name: "25 outgoing instruments",
    policy: { log: "Migration portefeuille_items outgoing instruments failed:" },
    run: migrateOutgoingInstruments,
  },
  addColumnsStep("26 delivery date", [[salesOrders, "delivery_date"]]),
  addColumnsStep("27 reference and instrument links", [
    [caisseMovements, "reference", "TEXT"],
    [caisseMovements, "portefeuille_item_id", "INTEGER"],
    [bankAccountMovements, "portefeuille_item_id", "INTEGER"],
    [portefeuilleItems, "client_id", "INTEGER"],
  ]),
  // The receipts list finds each receipt's instrument by its receipt; after the instruments
  // rebuild, which would drop it.
  indexStep("28 receipt instrument index", "Index portefeuille_items(recette_id) failed:", [
    "CREATE INDEX IF NOT EXISTS idx_portefeuille_items_recette_id ON portefeuille_items (recette_id)",
  ]),
  // The movement history sums each group's lines by their group.
  indexStep("29 stock group index", "Index stock_movements(group_id) failed:", [
    "CREATE INDEX IF NOT EXISTS idx_stock_movements_group_id ON stock_movements (group_id)",
  ]),
  // The receipts list reads newest first: walked backwards, this index (its entries end with the
  // id) gives the rows in the list's order, without a sort of the whole table.
  indexStep("30 receipt date index", "Index recettes(date) failed:", [
    "CREATE INDEX IF NOT EXISTS idx_recettes_date ON recettes (date)",
  ]),
  // The start-up counter resync reads each kind's largest number from these, not from every number.
  indexStep("31 document number indexes", "Document number indexes failed:", salesNumberIndexesSql()),
  addColumnsStep("32 invoices made from delivery notes", [[invoices, "from_delivery_notes"]]),
  indexStep("33 lookup and list order indexes", "Lookup and list order indexes failed:", [
    ...LOOKUP_INDEXES,
    ...LIST_ORDER_INDEXES,
  ].map(([table, columns]) => indexSql(table, columns))),
  // In place of the indexes of step 33 on the article alone and on the account and date.
  indexStep("34 covering movement indexes", "Covering movement indexes failed:", [
    ...COVERING_MOVEMENT_INDEXES.map(([table, columns]) => indexSql(table, columns)),
    "DROP INDEX IF EXISTS idx_stock_movements_product_id",
    "DROP INDEX IF EXISTS idx_bank_account_movements_bank_account_id_date",
  ]),
  indexStep("35 covering payment index", "Covering payment index failed:", [
    indexSql(...PAYMENT_SUM_INDEX),
    "DROP INDEX IF EXISTS idx_reglements_invoice_id",
  ]),
  // The invoices list finds the invoices whose number may share its key with another's.
  indexStep("36 odd invoice number index", "Odd invoice number index failed:", [oddInvoiceNumberIndexSql()]),
  indexStep("37 covering payment list index", "Covering payment list index failed:", [
    indexSql(...PAYMENT_LIST_INDEX),
    "DROP INDEX IF EXISTS idx_reglements_client_id",
  ]),
  // The long lists find the rows of their widest values through these.
  indexStep("38 widest value indexes", "Widest value indexes failed:", WIDEST_VALUE_INDEXES.map(([table, expression]) => indexSql(table, expression))),
  indexStep("39 order line and allocation indexes", "Order line and allocation indexes failed:", REPORT_LOOKUP_INDEXES.map(([table, columns]) => indexSql(table, columns))),
];

