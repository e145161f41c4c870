// The payments list's rule as the page once ran it over every row in memory: what the list's SQL
// must give, row for row and figure for figure.
import { dayWithin } from "../../../data/dates";
import { roundMoney } from "../../../data/money";
import { reglementReference, type ReglementFilters, type ReglementListRow } from "../reglementList";

type FilterableRow = Pick<ReglementListRow, "id" | "client_name" | "type" | "date">;

// Search on the client name or the reference as shown (the id padded to five digits), the type,
// and the day part of the date between both ends included.
export function filterReglements<T extends FilterableRow>(rows: T[], filters: ReglementFilters): T[] {
  const needle = filters.search.toLowerCase();
  return rows.filter((row) => {
    if (needle && !(row.client_name ?? "").toLowerCase().includes(needle) && !reglementReference(row.id).includes(needle)) return false;
    if (filters.type === "avance" && row.type !== "avance") return false;
    if (filters.type === "reglement_facture" && row.type !== "reglement_facture" && row.type !== "reglement_impaye") return false;
    return dayWithin(row.date, filters.from, filters.to);
  });
}

// The rows kept, their advances, and the money received among them.
export function reglementFooter(rows: Pick<ReglementListRow, "type" | "amount" | "received">[]) {
  return {
    count: rows.length,
    advances: rows.filter((row) => row.type === "avance").length,
    total: roundMoney(rows.reduce((sum, row) => sum + (row.received ? Number(row.amount || 0) : 0), 0)),
  };
}
