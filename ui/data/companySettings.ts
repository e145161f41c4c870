// The company settings: the key/value table company_settings read as one record with defaults,
// and written key by key with an upsert.
import type { Executor } from "./database";
import { getDatabase } from "./handles";

export interface CompanySettings {
  societe: string;
  owner_name: string;
  location_line_1: string;
  location_line_2: string;
  phone: string;
  email: string;
  fax: string;
  tax_id: string;
  code_tva: string;
  logo_path: string;
  tva_rate: string;
  stock_mode: string;
  number_of_warehouses: string;
  default_warehouse_id: string;
  caisse_starting_balance: string;
  barcode_mode: string;
}

export const defaultCompanySettings: Readonly<CompanySettings> = Object.freeze({
  societe: "",
  owner_name: "",
  location_line_1: "",
  location_line_2: "",
  phone: "",
  email: "",
  fax: "",
  tax_id: "",
  code_tva: "",
  logo_path: "",
  tva_rate: "19",
  stock_mode: "simple",
  number_of_warehouses: "0",
  default_warehouse_id: "",
  caisse_starting_balance: "0",
  barcode_mode: "auto",
});

const settingKeys = Object.keys(defaultCompanySettings) as (keyof CompanySettings)[];

function isSettingKey(key: string): key is keyof CompanySettings {
  return Object.prototype.hasOwnProperty.call(defaultCompanySettings, key);
}

// Every field of the record, each stored value over its default; other stored keys are left out.
export async function loadCompanySettings(executor: Executor = getDatabase()): Promise<CompanySettings> {
  const rows = await executor.select<{ key: string; value: string | null }>("SELECT key, value FROM company_settings");
  const settings: CompanySettings = { ...defaultCompanySettings };
  for (const row of rows) {
    if (isSettingKey(row.key)) settings[row.key] = String(row.value ?? "");
  }
  return settings;
}

// The company's e-mail address: its `email`, or, when that is empty, the value stored under `fax`
// (where earlier versions kept it). Not trimmed.
export function companyEmailAddress(settings: Pick<CompanySettings, "email" | "fax">): string {
  return settings.email || settings.fax;
}

// The stored value of one key, or null when the key has no row (its default then applies).
export async function readCompanySetting(key: string, executor: Executor = getDatabase()): Promise<string | null> {
  const rows = await executor.select<{ value: string | null }>("SELECT value FROM company_settings WHERE key = ?", [key]);
  return rows.length > 0 ? String(rows[0].value ?? "") : null;
}

// Writes one key, inserting or replacing its value; the one form every settings writer uses.
export async function upsertCompanySetting(key: string, value: string, executor: Executor = getDatabase()): Promise<void> {
  await executor.execute(
    "INSERT INTO company_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [String(key), String(value)],
  );
}

// Writes every field of the record, one upsert per key, as one transaction: a failing key leaves
// none of the record written.
export async function saveCompanySettings(settings: CompanySettings, executor: Executor = getDatabase()): Promise<void> {
  await executor.transaction(async (tx) => {
    for (const key of settingKeys) await upsertCompanySetting(key, String(settings[key] ?? ""), tx);
  });
}
