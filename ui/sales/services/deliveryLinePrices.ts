// The price, rate and discount a delivery-note line counts at. A note made from a sales order stores
// bare lines (article and quantity); each missing value is taken from the line of the same article
// on the note's invoice, then on its sales order (the lowest line id when there are several), and a
// missing price from the article's sale price (see `ownRemise` for the discount). No source for the rate: the caller's default; for
// the discount: 0. The invoice rebuild, the printed note and the note's editor all read lines here,
// so saving a note unchanged never reprices its invoice.
import type { Executor } from "../../data/database";
import { roundMoney } from "../../data/money";
import { clampPercent } from "./totals";

// The rate of a line that no source gives one, where no company setting is looked at.
export const FALLBACK_LINE_TVA = 19;

export interface PricedNoteLine {
  id: number;
  delivery_note_id: number;
  delivery_note_number: string;
  product_id: number;
  quantity: number;
  unit_price: number;
  // Null when neither the note, its invoice nor its order gives one.
  tva_rate: number | null;
  remise: number;
  product_name: string;
  product_exists: boolean;
  is_service: boolean;
  barcode: string | null;
}

interface SourceRow {
  id: number;
  delivery_note_id: number;
  delivery_note_number: string | null;
  product_id: number;
  quantity: number;
  note_price: number | null;
  note_rate: number | null;
  note_remise: number | null;
  invoice_price: number | null;
  invoice_rate: number | null;
  invoice_remise: number | null;
  order_price: number | null;
  order_rate: number | null;
  order_remise: number | null;
  sell_price: number | null;
  product_exists: number | null;
  product_name: string | null;
  is_service: number | null;
  barcode: string | null;
}

function firstSet(...values: (number | null | undefined)[]): number | null {
  for (const value of values) {
    if (value === null || value === undefined || (value as unknown) === "") continue;
    const n = Number(value);
    if (Number.isFinite(n)) return n;
  }
  return null;
}

// The column's default fills a bare line's discount with 0: without a price of its own, a 0 is not
// the line's own discount, and the invoice's or the order's is looked for.
function ownRemise(row: SourceRow): number | null {
  const bare = row.note_price === null || row.note_price === undefined;
  return bare && Number(row.note_remise ?? 0) === 0 ? null : row.note_remise;
}

// The lines of the given notes in stored order, priced against `invoiceId` (null: no invoice).
export async function priceDeliveryNoteLines(noteIds: number[], invoiceId: number | null, executor: Executor): Promise<PricedNoteLine[]> {
  if (noteIds.length === 0) return [];
  const rows = await executor.select<SourceRow>(
    `SELECT n.id, n.delivery_note_id, dn.document_number AS delivery_note_number, n.product_id, n.quantity,
       n.unit_price AS note_price, n.tva_rate AS note_rate, n.remise AS note_remise,
       ii.unit_price AS invoice_price, ii.tva_rate AS invoice_rate, ii.remise AS invoice_remise,
       oi.unit_price AS order_price, oi.tva_rate AS order_rate, oi.remise AS order_remise,
       p.sell_price, p.id AS product_exists, p.name AS product_name, p.is_service,
       COALESCE(p.barcode_original, p.barcode) AS barcode
     FROM delivery_note_items n JOIN delivery_notes dn ON dn.id = n.delivery_note_id
     LEFT JOIN products p ON p.id = n.product_id
     LEFT JOIN invoice_items ii ON ii.id =
       (SELECT MIN(x.id) FROM invoice_items x WHERE x.invoice_id = ? AND x.product_id = n.product_id)
     LEFT JOIN sales_order_items oi ON oi.id =
       (SELECT MIN(y.id) FROM sales_order_items y WHERE y.sales_order_id = dn.sales_order_id AND y.product_id = n.product_id)
     WHERE n.delivery_note_id IN (${noteIds.map(() => "?").join(", ")}) ORDER BY n.id ASC`,
    [invoiceId, ...noteIds],
  );
  return rows.map((row) => ({
    id: Number(row.id),
    delivery_note_id: Number(row.delivery_note_id),
    delivery_note_number: String(row.delivery_note_number ?? ""),
    product_id: Number(row.product_id),
    quantity: Number(row.quantity),
    unit_price: roundMoney(firstSet(row.note_price, row.invoice_price, row.order_price, row.sell_price) ?? 0),
    tva_rate: firstSet(row.note_rate, row.invoice_rate, row.order_rate),
    remise: clampPercent(firstSet(ownRemise(row), row.invoice_remise, row.order_remise)),
    product_name: String(row.product_name ?? ""),
    product_exists: row.product_exists !== null && row.product_exists !== undefined,
    is_service: Number(row.is_service) === 1,
    barcode: row.barcode === null || row.barcode === undefined ? null : String(row.barcode),
  }));
}
