// The price, TVA rate and discount at which a delivery-note line is billed and printed. A note made
// from a sales order stores bare lines, so each value the line lacks comes from the line of the same
// article on the note's invoice, then on the note's sales order (the lowest line id when there are
// several), and the price last from the article's sale price; rate 19 and discount 0 when none of
// them has one. The discount column of a note line is never empty (it defaults to 0), so on a line
// without a price of its own a discount of 0 counts as none and the invoice's or order's is taken. Invoicing notes, rebuilding an invoice from them and printing a note all read their
// lines here, so one note has one price whichever road reads it.
import type { Executor } from "../../data/database";

export interface PricedNoteLine {
  id: number;
  delivery_note_id: number;
  delivery_note_number: string;
  product_id: number;
  quantity: number;
  // False when the article row is missing.
  product_found: boolean;
  product_name: string;
  barcode: string | null;
  is_service: boolean;
  unit_price: number;
  tva_rate: number;
  // As found, not held within 0..100.
  remise: number;
}

export interface NoteLinePriceOptions {
  // The invoice whose lines come before the order's; by default the one each note is linked to.
  invoiceId?: number | null;
}

// The lines of the given notes, in line id order.
export async function selectPricedNoteLines(
  noteIds: number[],
  options: NoteLinePriceOptions,
  executor: Executor,
): Promise<PricedNoteLine[]> {
  if (noteIds.length === 0) return [];
  const rows = await executor.select<Record<string, unknown>>(
    `SELECT n.id, n.delivery_note_id, dn.document_number AS delivery_note_number, n.product_id, n.quantity,
       p.id IS NOT NULL AS product_found, p.name AS product_name, COALESCE(p.barcode_original, p.barcode) AS barcode, p.is_service,
       COALESCE(n.unit_price, ii.unit_price, oi.unit_price, p.sell_price, 0) AS unit_price,
       COALESCE(n.tva_rate, ii.tva_rate, oi.tva_rate, 19) AS tva_rate,
       CASE WHEN n.unit_price IS NULL AND COALESCE(n.remise, 0) = 0 THEN COALESCE(ii.remise, oi.remise, 0)
         ELSE n.remise END AS remise
     FROM delivery_note_items n JOIN delivery_notes dn ON dn.id = n.delivery_note_id
     LEFT JOIN products p ON p.id = n.product_id
     LEFT JOIN invoice_items ii ON ii.id =
       (SELECT MIN(x.id) FROM invoice_items x WHERE x.invoice_id = COALESCE(?, dn.invoice_id) AND x.product_id = n.product_id)
     LEFT JOIN sales_order_items oi ON oi.id =
       (SELECT MIN(y.id) FROM sales_order_items y WHERE y.sales_order_id = dn.sales_order_id AND y.product_id = n.product_id)
     WHERE n.delivery_note_id IN (${noteIds.map(() => "?").join(", ")})
     ORDER BY n.id ASC`,
    [options.invoiceId ?? null, ...noteIds],
  );
  return rows.map((row) => ({
    id: Number(row.id),
    delivery_note_id: Number(row.delivery_note_id),
    delivery_note_number: String(row.delivery_note_number ?? ""),
    product_id: Number(row.product_id),
    quantity: Number(row.quantity),
    product_found: Number(row.product_found) === 1,
    product_name: String(row.product_name ?? ""),
    barcode: row.barcode === null || row.barcode === undefined ? null : String(row.barcode),
    is_service: Number(row.is_service) === 1,
    unit_price: Number(row.unit_price) || 0,
    tva_rate: Number.isFinite(Number(row.tva_rate)) ? Number(row.tva_rate) : 19,
    remise: Number(row.remise) || 0,
  }));
}
