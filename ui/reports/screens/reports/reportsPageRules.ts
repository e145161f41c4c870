// The reports page's own rules: the filters it sends, the texts of its counts and cells, and how
// option lists are narrowed and kept.
import type { InventoryArticleType, ReportColumnType, ReportFilters, ReportKind, ReportValue } from "../../services/catalogue";
import { reportCellText } from "../../services/queryHelpers";

export interface ReportsPageChoices {
  dateFrom: string;
  dateTo: string;
  articleType: InventoryArticleType;
  selectedCategories: readonly string[];
  warehouse: string;
  selectedEmployees: readonly number[];
  client: string;
}

const textOrNull = (text: string) => text.trim() || null;
const idOrNull = (text: string) => (text.trim() === "" ? null : Number.parseInt(text, 10));

// Every filter, whatever the kind: each builder reads only its own.
export function reportFiltersOf(choices: ReportsPageChoices): ReportFilters {
  return {
    dateFrom: textOrNull(choices.dateFrom),
    dateTo: textOrNull(choices.dateTo),
    categories: choices.selectedCategories.length > 0 ? [...choices.selectedCategories] : null,
    articleType: choices.articleType,
    warehouseId: idOrNull(choices.warehouse),
    employeeIds: choices.selectedEmployees.length > 0 ? [...choices.selectedEmployees] : null,
    clientId: idOrNull(choices.client),
  };
}

// "0 ligne", "1 ligne", "2 lignes".
export function lineCountText(count: number): string {
  return `${count} ligne${count > 1 ? "s" : ""}`;
}

// "(2 sélectionnées)" after a heading; nothing while none is ticked.
export function tickedCountText(count: number, word: "sélectionné" | "sélectionnée"): string {
  return count > 0 ? `(${count} ${word}${count > 1 ? "s" : ""})` : "";
}

// The client sheet leaves its empty debit and credit cells blank; every other report shows "—".
export function pageCellText(kind: ReportKind, value: ReportValue | undefined, type: ReportColumnType): string {
  if (kind === "fiche_client" && (value === null || value === undefined)) return "";
  return reportCellText(value, type);
}

// The options whose lower-cased text contains the trimmed, lower-cased filter.
export function narrowOptions<T>(options: readonly T[], filter: string, textOf: (option: T) => string): T[] {
  const wanted = filter.trim().toLowerCase();
  return wanted ? options.filter((option) => textOf(option).toLowerCase().includes(wanted)) : [...options];
}

// The ticked categories still offered, compared without regard to case; each keeps its own spelling.
export function keepOfferedCategories(selected: readonly string[], offered: readonly string[]): string[] {
  const names = new Set(offered.map((name) => name.toLowerCase()));
  return selected.filter((name) => names.has(name.toLowerCase()));
}
