// What the delivery-note screens decide without the database: the actions a row offers, the source
// lines of a delivery from an order or a quotation, the quantities typed to deliver now, the
// articles a manual note takes from stock, and the stock warning.
import type { ArticleLineSum } from "../../services/documentLines";
import type { QuantityMap, StockShortfall } from "../../services/deliveryNotes";
import type { EditorLine } from "../common";
import { readTypedNumber } from "../../../data/typedNumber";

// Delivery notes carry no stamp duty and round their TVA line by line.
export const DELIVERY_TOTALS = { mode: "line", stamp: 0 } as const;

export const DELIVERY_ADD_REFUSAL = "Veuillez sélectionner un article et une quantité valide.";

export interface DeliveryNoteRowFacts {
  status: string;
  warehouse_id: number | null;
  facture_exists: boolean;
}

export interface DeliveryNoteRowActions {
  invoice: boolean;
  edit: boolean;
  remove: boolean;
  changeWarehouse: boolean;
}

export function deliveryNoteRowActions(row: DeliveryNoteRowFacts, accessGranted: boolean, advanced: boolean): DeliveryNoteRowActions {
  return {
    invoice: !row.facture_exists,
    edit: accessGranted,
    remove: accessGranted && !row.facture_exists,
    changeWarehouse: advanced && row.status === "finalized" && row.warehouse_id !== null && row.warehouse_id !== undefined,
  };
}

export interface SourceLine {
  product_id: number;
  product_name: string;
  qty_ordered: number;
  qty_delivered: number;
  qty_remaining: number;
  unit_price: number;
  deliver_now: string;
}

// One line per article; `delivered` absent for a quotation (nothing delivered yet).
export function sourceLinesOf(lines: ArticleLineSum[], delivered?: Map<number, number>): SourceLine[] {
  return lines.map((line) => {
    const ordered = Math.trunc(line.quantity);
    const done = Math.trunc(delivered?.get(line.product_id) ?? 0);
    return {
      product_id: line.product_id,
      product_name: line.product_name,
      qty_ordered: ordered,
      qty_delivered: done,
      qty_remaining: Math.max(0, ordered - done),
      unit_price: line.unit_price,
      deliver_now: "0",
    };
  });
}

export function allDelivered(lines: SourceLine[]): boolean {
  return lines.every((line) => line.qty_remaining <= 0);
}

// The quantities typed in table order: an empty text skips its line, anything but a whole number
// (digits, spaces between thousands allowed) or more than what remains is refused with its message,
// and at least one quantity must be above 0.
export function quantitiesToDeliver(lines: SourceLine[]): { quantities: Record<number, number> } | { refusal: string } {
  const quantities: Record<number, number> = {};
  for (const line of lines) {
    if (line.deliver_now.trim() === "") continue;
    const quantity = readTypedNumber(line.deliver_now, { whole: true });
    if (quantity === null) return { refusal: `Quantité invalide pour « ${line.product_name} » : utilisez un entier positif.` };
    if (quantity > line.qty_remaining) {
      return { refusal: `Quantité trop élevée pour « ${line.product_name} » (max. reste à livrer : ${line.qty_remaining}).` };
    }
    if (quantity > 0) quantities[line.product_id] = quantity;
  }
  if (Object.keys(quantities).length === 0) return { refusal: "Indiquez au moins une quantité à livrer supérieure à 0." };
  return { quantities };
}

// The quantities a manual note takes from stock: its non-service lines summed per article.
export function stockQuantitiesOf(lines: EditorLine[]): QuantityMap {
  const quantities = new Map<number, number>();
  for (const line of lines) {
    if (line.is_service) continue;
    quantities.set(line.product_id, (quantities.get(line.product_id) ?? 0) + line.quantity);
  }
  return quantities;
}

export function stockShortfallWarning(
  shortfalls: Pick<StockShortfall, "product_name" | "current_stock" | "requested_quantity" | "resulting_stock">[],
): string {
  return [
    "Attention : le stock sera négatif ou insuffisant pour certains articles :",
    "",
    ...shortfalls.map(
      (line) => `- ${line.product_name} | actuel: ${line.current_stock} | demandé: ${line.requested_quantity} | après: ${line.resulting_stock}`,
    ),
    "",
    "Voulez-vous continuer et créer le bon de livraison ?",
  ].join("\n");
}

export interface StockSetup {
  advanced: boolean;
  warehouses: { id: number; name: string }[];
  defaultWarehouseId: number | null;
}

// The warehouse marked "(par défaut)" and proposed for an exit: the default warehouse while it
// exists, else the first one, else none. A default naming a removed warehouse is not proposed, so
// no note is booked on a warehouse that is gone.
export function proposedWarehouseId(setup: StockSetup): number | null {
  if (!setup.advanced) return null;
  if (setup.warehouses.some((warehouse) => warehouse.id === setup.defaultWarehouseId)) return setup.defaultWarehouseId;
  return setup.warehouses[0]?.id ?? null;
}
