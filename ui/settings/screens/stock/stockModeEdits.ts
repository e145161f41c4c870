// The edits of the stock section on the page's state: the mode, the count and the names list. The
// mode is decided by number_of_warehouses alone, so the two keys are always set together.
import type { CompanySettings } from "../../../data/companySettings";

export interface StockEdit {
  settings: CompanySettings;
  names: string[];
}

// The count as an integer, `empty` standing for an empty text.
function countOf(settings: CompanySettings, empty: number): number {
  if (settings.number_of_warehouses === "") return empty;
  const count = Number.parseInt(settings.number_of_warehouses, 10);
  return Number.isNaN(count) ? 0 : count;
}

function withNames(names: string[], count: number): string[] {
  const next = names.slice(0, count);
  while (next.length < count) next.push(`Entrepôt ${next.length + 1}`);
  return next;
}

export function isAdvancedCount(settings: CompanySettings): boolean {
  return countOf(settings, 0) > 0;
}

export function chooseSimple({ settings }: StockEdit): StockEdit {
  return { settings: { ...settings, stock_mode: "simple", number_of_warehouses: "0" }, names: [] };
}

export function chooseAdvanced({ settings, names }: StockEdit): StockEdit {
  const count = Math.max(1, countOf(settings, 0));
  return {
    settings: { ...settings, stock_mode: "advanced", number_of_warehouses: String(count) },
    names: withNames(names, count),
  };
}

export function removeWarehouse({ settings, names }: StockEdit): StockEdit {
  const count = Math.max(1, countOf(settings, 1) - 1);
  return { settings: { ...settings, number_of_warehouses: String(count) }, names: names.slice(0, count) };
}

export function addWarehouse({ settings, names }: StockEdit): StockEdit {
  const count = countOf(settings, 0) + 1;
  return { settings: { ...settings, number_of_warehouses: String(count) }, names: withNames(names, count) };
}
