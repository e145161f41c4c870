// The company settings store with its seeded keys, and the one-row numbering counters.
import { col, type TableDef } from "./table";

export const companySettings: TableDef = {
  name: "company_settings",
  columns: [col("key", "TEXT PRIMARY KEY"), col("value", "TEXT NOT NULL DEFAULT ''")],
};

// Inserted at every start when absent, in this order; a stored value is never overwritten.
export const COMPANY_SETTINGS_SEEDS: ReadonlyArray<readonly [key: string, value: string]> = [
  ["societe", ""],
  ["owner_name", ""],
  ["location", ""],
  ["location_line_1", ""],
  ["location_line_2", ""],
  ["phone", ""],
  ["fax", ""],
  ["tax_id", ""],
  ["code_tva", ""],
  ["logo_path", ""],
  ["tva_rate", "19"],
  ["stock_mode", "simple"],
  ["number_of_warehouses", "0"],
  ["default_warehouse_id", ""],
  ["caisse_starting_balance", "0"],
  ["barcode_mode", "auto"],
  ["rs_ref_counter", "26000"],
  ["app_password_enabled", "true"],
  ["access_password_enabled", "true"],
];

// A numbering counter holds the single row id 1 with the last number given out.
export function counterTable(name: string): TableDef {
  return {
    name,
    columns: [col("id", "INTEGER PRIMARY KEY CHECK (id = 1)"), col("last_number", "INTEGER NOT NULL DEFAULT 0")],
  };
}

// Created and seeded (1, 0) at every start; the stock counters are created on first use.
export const START_COUNTERS = [
  "document_counter",
  "devis_document_counter",
  "bc_document_counter",
  "bl_document_counter",
  "fc_document_counter",
].map(counterTable);
