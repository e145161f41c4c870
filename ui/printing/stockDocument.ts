// The printable entry or exit slip of a stock movement group.
import { getStockMovementGroup } from "../articles/services/stockGroups";
import { isAdvancedStockMode } from "../articles/services/stockMode";
import type { Executor } from "../data/database";
import { getConsumablesDatabase } from "../data/handles";
import type { PrintDocument } from "./printDocument";

const SOURCE_LABELS: Readonly<Record<string, string>> = {
  achat: "Achat",
  manual: "Manuel",
  retour: "Retour",
  sortie_stock: "Sortie stock",
};

export function stockSourceLabel(source: string | null | undefined): string {
  const value = source ?? "";
  return Object.prototype.hasOwnProperty.call(SOURCE_LABELS, value) ? SOURCE_LABELS[value] : value;
}

// Titled by the group's own type, whichever of the two stock kinds was asked for.
export async function loadStockDocument(
  id: number,
  db: Executor,
  cdb: Executor = getConsumablesDatabase(),
): Promise<PrintDocument> {
  const group = await getStockMovementGroup(id, db, cdb);
  if (!group) throw new Error("Mouvement de stock introuvable");
  const advanced = await isAdvancedStockMode(db);
  return {
    title: group.type === "IN" ? "Bon d'entrée" : "Bon de sortie",
    document_number: group.number,
    date: group.created_at,
    client: {},
    lines: group.lines.map((line) => ({
      code: line.barcode === "" ? String(line.product_id) : line.barcode,
      designation: line.name,
      quantity: line.quantity,
      unit_price: 0,
      total: 0,
      tva_rate: 0,
    })),
    total_ht: 0,
    tva_amount: 0,
    total_ttc: 0,
    stock_info: {
      source_label: stockSourceLabel(group.source),
      warehouse: advanced ? group.warehouse_name : null,
      notes: group.notes,
    },
  };
}
