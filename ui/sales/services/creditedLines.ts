// Which invoice line a credited quantity stands on. A credit-note line names its article and the
// price, rate and discount of the invoice line it was made from, not that line; an invoice may bill
// one article on several lines. Each credited quantity is counted once: on the lines of its article
// at its own price, rate and discount first, then on the article's other lines, in line order,
// each up to its room. So "already credited" adds up to what was credited of the article, and
// units credited at one price never leave room at that price that was not billed.
import { termsKey } from "../../data/invoiceStatus";
import { clampPercent } from "./totals";

interface Priced {
  product_id: number;
  unit_price: number | null;
  tva_rate: number | null;
  remise: number | null;
}

export interface RoomOnLine extends Priced {
  id: number;
  // The whole units the line can still take.
  room: number;
}

export interface CreditedQuantity extends Priced {
  quantity: number;
}

// A credit-note line keeps its invoice line's terms as the credit note stores them.
const termsOf = (line: Priced) =>
  termsKey({ unitPrice: Number(line.unit_price) || 0, tvaRate: Number(line.tva_rate) || 0, remise: clampPercent(line.remise) });

// Line id → whole units of `credited` standing on it. A quantity beyond the room of every line of
// its article (an invoice lowered before its credit notes bounded it) stands on the article's last
// line, so it still counts; one whose article the invoice no longer bills stands nowhere.
export function spreadOverLines(lines: RoomOnLine[], credited: CreditedQuantity[]): Map<number, number> {
  const room = new Map(lines.map((line) => [line.id, Math.max(0, Math.trunc(line.room))]));
  const spread = new Map<number, number>(lines.map((line) => [line.id, 0]));
  for (const item of credited) {
    const ofArticle = lines.filter((line) => Number(line.product_id) === Number(item.product_id));
    if (ofArticle.length === 0) continue;
    const terms = termsOf(item);
    const candidates = [...ofArticle.filter((line) => termsOf(line) === terms), ...ofArticle.filter((line) => termsOf(line) !== terms)];
    let left = Math.max(0, Math.trunc(Number(item.quantity) || 0));
    for (const line of candidates) {
      const taken = Math.min(left, room.get(line.id) ?? 0);
      room.set(line.id, (room.get(line.id) ?? 0) - taken);
      spread.set(line.id, (spread.get(line.id) ?? 0) + taken);
      left -= taken;
    }
    const last = ofArticle[ofArticle.length - 1];
    if (left > 0) spread.set(last.id, (spread.get(last.id) ?? 0) + left);
  }
  return spread;
}

// Whole units of an article that a credit note of the invoice can still take back into stock: what
// left the stock for the invoice less what its other credit notes took back, never below none.
export function roomToReturn(left: number, returned: number): number {
  return Math.max(0, Math.floor(left - returned));
}

// Units each line of a credit note takes back into stock, in line order: a line asked back takes
// what remains of its article's `room` (product id → units that can still come back: what left
// the stock for the invoice less what its other credit notes took back), up to its quantity.
export function returnsWithinRoom(lines: { product_id: number; quantity: number; wanted: boolean }[], room: Map<number, number>): number[] {
  const left = new Map(room);
  return lines.map((line) => {
    const productId = Number(line.product_id);
    const returned = line.wanted ? Math.max(0, Math.min(Math.trunc(line.quantity), Math.trunc(left.get(productId) ?? 0))) : 0;
    left.set(productId, (left.get(productId) ?? 0) - returned);
    return returned;
  });
}
