// The global save of the settings page: the warehouse configuration and the 16 company settings
// keys in one transaction of the main file, so a failure anywhere leaves both as they were. Every
// field is written as typed, but for the two numbers (below).
import {
  detachConsumableWarehouses,
  getDefaultWarehouseId,
  isAdvancedStockMode,
  listWarehouses,
  setDefaultWarehouseId,
  syncWarehousesIn,
} from "../../articles/services/stockMode";
import { saveCompanySettings, type CompanySettings } from "../../data/companySettings";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { plainTypedAmount, plainTypedNumber, typedNumberRefusal } from "../../data/typedNumber";

export interface WarehouseEdits {
  // The warehouse names being edited, by position in id order.
  names: string[];
  // The id (as text) chosen in the default-warehouse list, or '' for none.
  chosenDefault: string;
}

// number_of_warehouses read as a base-10 integer, empty or unreadable counting as 0.
export function warehouseCount(settings: CompanySettings): number {
  const count = Number.parseInt(settings.number_of_warehouses, 10);
  return Number.isNaN(count) ? 0 : count;
}

const TYPED_NUMBER_SETTINGS = [
  ["tva_rate", "TVA globale par défaut", plainTypedNumber],
  ["caisse_starting_balance", "Somme de départ de caisse", plainTypedAmount],
] as const;

// The default TVA rate and the cash box's opening balance as the typed-number rule reads them,
// written the plain way ("19,5" → "19.5", "1 250,750" → "1250.750"), the balance to the millime
// ("0,0005" → "0.001"), so that every later reading of the setting takes the value shown; an empty
// field stays empty, a refused text stops the save.
export function withTypedNumbers(settings: CompanySettings): CompanySettings {
  const record = { ...settings };
  for (const [key, label, plain] of TYPED_NUMBER_SETTINGS) {
    const refusal = typedNumberRefusal(settings[key]);
    if (refusal !== null) throw new Error(`${label} : ${refusal}`);
    record[key] = plain(settings[key]) ?? settings[key];
  }
  return record;
}

/**
 * Applies the warehouse edits, then writes every key of `settings` with default_warehouse_id set to
 * the default now stored. Answers the record as written. The consumable movements of removed
 * warehouses are detached only after the commit.
 */
export async function saveAllSettings(
  settings: CompanySettings,
  edits: WarehouseEdits,
  db: Executor = getDatabase(),
  consumablesDb?: Executor,
): Promise<CompanySettings> {
  const typed = withTypedNumbers(settings);
  const { written, removed } = await db.transaction(async (tx) => {
    const removedIds = await syncWarehousesIn(warehouseCount(typed), edits.names, tx);
    const chosen = edits.chosenDefault === "" ? null : Number(edits.chosenDefault);
    if (chosen !== null && (await listWarehouses(tx)).some((w) => w.id === chosen)) {
      await setDefaultWarehouseId(chosen, tx);
    }
    const stored = await getDefaultWarehouseId(tx);
    const record = { ...typed, default_warehouse_id: stored === null ? "" : String(stored) };
    await saveCompanySettings(record, tx);
    return { written: record, removed: removedIds };
  });
  try {
    await detachConsumableWarehouses(removed, consumablesDb);
  } catch (error) {
    // The save stands: removed ids are never given again, so these movements count in no warehouse.
    console.error("Failed to detach the consumable movements of removed warehouses:", error);
  }
  return written;
}

export interface WarehouseSettings {
  names: string[];
  warehouses: { id: number; name: string }[];
  chosenDefault: string;
}

// The stored warehouses and default as the stock section edits them; none in simple mode.
export async function loadWarehouseSettings(db: Executor = getDatabase()): Promise<WarehouseSettings> {
  if (!(await isAdvancedStockMode(db))) return { names: [], warehouses: [], chosenDefault: "" };
  const warehouses = await listWarehouses(db);
  const stored = await getDefaultWarehouseId(db);
  return { names: warehouses.map((w) => w.name), warehouses, chosenDefault: stored === null ? "" : String(stored) };
}

