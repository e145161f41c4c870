// Customer payments and advances, cash box, bank accounts, cheques and bills, transfers, manual
// statement lines, other receipts and expenses.
import { added, col, CREATED_AT, flag, ID, type TableDef } from "./table";

export const bankAccounts: TableDef = {
  name: "bank_accounts",
  columns: [
    ID,
    col("account_name", "TEXT NOT NULL"),
    col("bank_name", "TEXT NOT NULL"),
    col("account_number", "TEXT NOT NULL"),
    col("account_holder", "TEXT NOT NULL"),
    col("account_type", "TEXT NOT NULL CHECK(account_type IN ('manager', 'associe'))"),
    col("starting_balance", "REAL NOT NULL DEFAULT 0"),
  ],
};

export const reglements: TableDef = {
  name: "reglements",
  columns: [
    ID,
    col("client_id", "INTEGER NOT NULL"),
    col("amount", "REAL NOT NULL"),
    col("date", "TEXT NOT NULL"),
    col("payment_method", "TEXT NOT NULL"),
    col("notes", "TEXT"),
    col("reference", "TEXT"),
    col("bank", "TEXT"),
    col("ccb", "TEXT"),
    col("due_date", "TEXT"),
    col("bank_account_destination_id", "INTEGER REFERENCES bank_accounts(id)"),
    col("destination", "TEXT"),
    col("portefeuille_status", "TEXT"),
    col("client_name_snapshot", "TEXT"),
    col("invoice_suffix", "TEXT"),
    added("invoice_id", "INTEGER REFERENCES invoices(id)"),
    added("type", "TEXT NOT NULL DEFAULT 'reglement_facture'"),
    added("sales_order_id", "INTEGER REFERENCES sales_orders(id)"),
    added("counts_for_invoice", flag("counts_for_invoice", 1)),
    added("credit_note_id", "INTEGER REFERENCES credit_notes(id)"),
    added("amount_applied", "REAL NOT NULL DEFAULT 0"),
  ],
  constraints: ["FOREIGN KEY (client_id) REFERENCES clients(id)"],
};

export const avanceAllocations: TableDef = {
  name: "avance_allocations",
  columns: [
    ID,
    col("avance_reglement_id", "INTEGER NOT NULL REFERENCES reglements(id)"),
    col("application_reglement_id", "INTEGER REFERENCES reglements(id)"),
    col("invoice_id", "INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE"),
    col("client_id", "INTEGER NOT NULL REFERENCES clients(id)"),
    col("amount", "REAL NOT NULL"),
    col("date", "TEXT NOT NULL DEFAULT ''"),
    col("created_by", "TEXT"),
    CREATED_AT,
  ],
};

export const recettes: TableDef = {
  name: "recettes",
  columns: [
    ID,
    col("date", "TEXT NOT NULL"),
    col("libelle", "TEXT NOT NULL"),
    col("partie_versante", "TEXT"),
    col("montant", "REAL NOT NULL"),
    col("payment_method", "TEXT NOT NULL"),
    col("reference", "TEXT"),
    col("bank", "TEXT"),
    col("ccb", "TEXT"),
    col("due_date", "TEXT"),
    col("bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    CREATED_AT,
  ],
};

const MOVEMENT_TYPE = col("movement_type", "TEXT NOT NULL CHECK (movement_type IN ('credit', 'debit'))");
const RECETTE_LINK = col("recette_id", "INTEGER REFERENCES recettes(id) ON DELETE CASCADE");
const INSTRUMENT_LINK = col("portefeuille_item_id", "INTEGER REFERENCES portefeuille_items(id) ON DELETE SET NULL");

export const caisseMovements: TableDef = {
  name: "caisse_movements",
  columns: [
    ID,
    col("date", "TEXT NOT NULL"),
    col("amount", "REAL NOT NULL"),
    MOVEMENT_TYPE,
    col("source", "TEXT NOT NULL"),
    col("reglement_id", "INTEGER"),
    col("depense_id", "INTEGER"),
    RECETTE_LINK,
    INSTRUMENT_LINK,
    CREATED_AT,
    added("treasury_transfer_id", "INTEGER"),
    added("credit_note_refund_id", "INTEGER"),
    added("manual_releve_entry_id", "INTEGER REFERENCES manual_releve_entries(id)"),
    added("reference", "TEXT"),
  ],
};

export const bankAccountMovements: TableDef = {
  name: "bank_account_movements",
  columns: [
    ID,
    col("bank_account_id", "INTEGER NOT NULL REFERENCES bank_accounts(id)"),
    col("date", "TEXT NOT NULL"),
    col("amount", "REAL NOT NULL"),
    MOVEMENT_TYPE,
    col("source", "TEXT NOT NULL"),
    col("reglement_id", "INTEGER"),
    col("depense_id", "INTEGER"),
    RECETTE_LINK,
    INSTRUMENT_LINK,
    col("reference", "TEXT"),
    CREATED_AT,
    added("treasury_transfer_id", "INTEGER"),
    added("credit_note_refund_id", "INTEGER"),
    added("manual_releve_entry_id", "INTEGER REFERENCES manual_releve_entries(id)"),
  ],
};

const INSTRUMENT_TYPE = col("type", "TEXT NOT NULL CHECK (type IN ('check', 'traite'))");
const INSTRUMENT_STATUS = col("status", "TEXT NOT NULL DEFAULT 'en_portefeuille'");

// The stored shape of the cheques and bills. Every file, a fresh one included, reaches it through
// the outgoing-instruments rebuild, since the creation statement below has no origin column.
export const portefeuilleItems: TableDef = {
  name: "portefeuille_items",
  columns: [
    ID,
    col("reglement_id", "INTEGER REFERENCES reglements(id) ON DELETE CASCADE"),
    col("recette_id", "INTEGER REFERENCES recettes(id) ON DELETE CASCADE"),
    col("depense_id", "INTEGER REFERENCES depenses(id)"),
    col("origin", "TEXT NOT NULL DEFAULT 'client'"),
    INSTRUMENT_TYPE,
    col("reference", "TEXT NOT NULL"),
    col("client_name", "TEXT NOT NULL"),
    col("amount", "REAL NOT NULL"),
    col("payment_date", "TEXT NOT NULL"),
    col("due_date", "TEXT NOT NULL"),
    col("bank", "TEXT"),
    col("ccb", "TEXT"),
    col("invoice_id", "INTEGER REFERENCES invoices(id)"),
    col("invoice_number", "TEXT"),
    col("bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    INSTRUMENT_STATUS,
    col("original_impaye_id", "INTEGER"),
    col("resolved_by_reglement_id", "INTEGER REFERENCES reglements(id)"),
    col("resolution_type", "TEXT"),
    col("resolved_at", "TEXT"),
    CREATED_AT,
    col("client_id", "INTEGER"),
  ],
};

// What the first table creations make of portefeuille_items on a fresh file: no depense_id, origin
// or settlement columns, and client_id with a declared key.
const CREATION_ORDER = [
  "id",
  "reglement_id",
  "recette_id",
  "type",
  "reference",
  "client_name",
  "amount",
  "payment_date",
  "due_date",
  "bank",
  "ccb",
  "invoice_id",
  "invoice_number",
  "bank_account_id",
  "client_id",
  "status",
  "created_at",
];
export const portefeuilleItemsCreation: TableDef = {
  name: "portefeuille_items",
  columns: CREATION_ORDER.map((name) =>
    name === "client_id"
      ? col("client_id", "INTEGER REFERENCES clients(id)")
      : portefeuilleItems.columns.find((c) => c.name === name)!,
  ),
};

export const treasuryTransfers: TableDef = {
  name: "treasury_transfers",
  columns: [
    ID,
    col("transfer_type", "TEXT NOT NULL CHECK (transfer_type IN ('caisse_to_bank', 'bank_to_caisse', 'bank_to_bank'))"),
    col("date", "TEXT NOT NULL"),
    col("amount", "REAL NOT NULL"),
    col("reference", "TEXT"),
    col("from_bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    col("to_bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    CREATED_AT,
  ],
};

export const manualReleveEntries: TableDef = {
  name: "manual_releve_entries",
  columns: [
    ID,
    col("scope", "TEXT NOT NULL CHECK (scope IN ('caisse', 'bank'))"),
    col("bank_account_id", "INTEGER REFERENCES bank_accounts(id)"),
    col("date", "TEXT NOT NULL"),
    col("partie", "TEXT NOT NULL"),
    col("libelle", "TEXT NOT NULL"),
    MOVEMENT_TYPE,
    col("amount", "REAL NOT NULL"),
    col("caisse_movement_id", "INTEGER"),
    col("bank_movement_id", "INTEGER"),
    CREATED_AT,
  ],
};

export const depenses: TableDef = {
  name: "depenses",
  columns: [
    ID,
    col("date", "TEXT NOT NULL"),
    col("compte", "TEXT NOT NULL"),
    col("libelle", "TEXT NOT NULL"),
    col("partie_prenante", "TEXT"),
    col("objet", "TEXT"),
    col("montant_ttc", "REAL NOT NULL"),
    col("valeur_tva", "REAL NOT NULL DEFAULT 0"),
    col("banque", "TEXT"),
    col("type_reglement", "TEXT NOT NULL"),
    col("ccb_num", "TEXT"),
    col("reference", "TEXT"),
    col("echeance", "TEXT"),
    col("type_depense", "TEXT"),
    col("bank_account_id", "INTEGER"),
    col("reglement_id", "INTEGER"),
    col("supplier_invoice_id", "INTEGER REFERENCES supplier_invoices(id)"),
    CREATED_AT,
  ],
  constraints: ["FOREIGN KEY (bank_account_id) REFERENCES bank_accounts(id)"],
};

export const depenseLibelles: TableDef = {
  name: "depense_libelles",
  columns: [
    ID,
    col("label", "TEXT NOT NULL UNIQUE COLLATE NOCASE"),
    col("last_used_at", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
    added("is_active", flag("is_active", 1)),
  ],
};
