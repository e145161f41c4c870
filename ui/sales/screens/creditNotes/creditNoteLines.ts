// The lines of the credit-note editor while it is open: one per invoice line with the quantity to
// credit as typed, the two fills "Avoir total" / "Avoir partiel", the amounts shown, what a return
// to stock can bring back, the lines a save sends, and the quantities an edited credit note starts
// from.
import { roundMoney } from "../../../data/money";
import { readTypedNumber } from "../../../data/typedNumber";
import { returnsWithinRoom, roomToReturn, spreadOverLines, type CreditedQuantity } from "../../services/creditedLines";
import type { CreditNoteInvoiceLine, CreditNoteLineInput } from "../../services/creditNotes";

export interface CreditNoteEditorLine extends CreditNoteInvoiceLine {
  qty_input: string;
  return_to_stock: boolean;
}

// A stored line of the credit note being edited.
export type StoredCreditNoteLine = CreditedQuantity & { return_to_stock: number };

export const NO_LINE_TO_CREDIT = "Indiquez une quantité à créditer pour au moins une ligne.";

// The typed quantity when the typed-number rule reads it as a whole number above 0; anything else
// counts as 0 in the amounts shown, and the save refuses it (`linesToSave`): "2,5" or "2.9" is never
// read as 2.
export function typedQuantity(text: string): number {
  const quantity = readTypedNumber(text, { negative: true });
  return quantity !== null && Number.isInteger(quantity) && quantity > 0 ? quantity : 0;
}

// Why the line's typed quantity is refused, said beside its field and stopping the save: a text
// that is neither empty, nor 0, nor a whole number above 0. Null for any other text.
export function quantityRefusal(line: CreditNoteEditorLine): string | null {
  const text = line.qty_input;
  const quantity = readTypedNumber(text, { negative: true });
  const refused = quantity === null ? text.trim() !== "" : quantity !== 0 && typedQuantity(text) === 0;
  return refused ? `Quantité invalide pour « ${line.product_name} » : utilisez un entier strictement positif.` : null;
}

export function editorLinesOf(lines: CreditNoteInvoiceLine[]): CreditNoteEditorLine[] {
  return lines.map((line) => ({ ...line, qty_input: "0", return_to_stock: false }));
}

// "Avoir total": every line to what remains on it, the ticks as they were.
export function fillFull(lines: CreditNoteEditorLine[]): CreditNoteEditorLine[] {
  return lines.map((line) => ({ ...line, qty_input: String(line.quantity_remaining) }));
}

// "Avoir partiel": every line to 0.
export function fillPartial(lines: CreditNoteEditorLine[]): CreditNoteEditorLine[] {
  return lines.map((line) => ({ ...line, qty_input: "0" }));
}

// Every line is already credited in full (an invoice without lines is not).
export function isFullyCredited(lines: CreditNoteInvoiceLine[]): boolean {
  return lines.length > 0 && lines.every((line) => line.quantity_remaining === 0);
}

export function isAboveRemaining(line: CreditNoteEditorLine): boolean {
  return typedQuantity(line.qty_input) > line.quantity_remaining;
}

const netPrice = (line: CreditNoteEditorLine) => line.unit_price * (1 - line.remise / 100);

export function lineAmount(line: CreditNoteEditorLine): number {
  return roundMoney(typedQuantity(line.qty_input) * netPrice(line));
}

// The totals shown: each sum rounded once at the end, no stamp duty. The stored total adds line
// totals already rounded, so the two may differ by a few millimes.
export function editorTotals(lines: CreditNoteEditorLine[]): { subtotal: number; tva: number; total: number } {
  let subtotal = 0;
  let tva = 0;
  for (const line of lines) {
    const amount = typedQuantity(line.qty_input) * netPrice(line);
    subtotal += amount;
    tva += (amount * line.tva_rate) / 100;
  }
  const roundedSubtotal = roundMoney(subtotal);
  const roundedTva = roundMoney(tva);
  return { subtotal: roundedSubtotal, tva: roundedTva, total: roundMoney(roundedSubtotal + roundedTva) };
}

// Units of the line's article that can still come back into stock (none for a service).
export function returnRoom(line: CreditNoteInvoiceLine): number {
  return line.is_service ? 0 : roomToReturn(line.stock_left, line.stock_returned);
}

// Why the line's "Retour au stock" is disabled, shown beside it; null while something can come back.
export function noReturnReason(line: CreditNoteInvoiceLine): string | null {
  if (line.is_service || returnRoom(line) > 0) return null;
  return line.stock_left > 0 ? "Déjà remis en stock par d'autres avoirs" : "Rien n'est sorti du stock pour cette facture";
}

// Invoice line id → units a save takes back into stock for it, as the service books them: each
// ticked line takes what its article's room leaves, in table order.
export function returnsOf(lines: CreditNoteEditorLine[]): Map<number, number> {
  const room = new Map(lines.map((line) => [line.product_id, returnRoom(line)]));
  const returns = returnsWithinRoom(
    lines.map((line) => ({ product_id: line.product_id, quantity: typedQuantity(line.qty_input), wanted: line.return_to_stock })),
    room,
  );
  return new Map(lines.map((line, at) => [line.invoice_item_id, returns[at]]));
}

// The lines a save sends, in table order, or the refusal to show. Lines without a quantity are
// left out; a service, or an article of which nothing more can come back, is not asked back.
export function linesToSave(lines: CreditNoteEditorLine[]): { lines: (CreditNoteLineInput & { product_id: number })[] } | { error: string } {
  const kept: (CreditNoteLineInput & { product_id: number })[] = [];
  for (const line of lines) {
    const refusal = quantityRefusal(line);
    if (refusal !== null) return { error: refusal };
    const quantity = typedQuantity(line.qty_input);
    if (quantity === 0) continue;
    if (quantity > line.quantity_remaining) {
      return { error: `Quantité trop élevée pour « ${line.product_name} » : maximum ${line.quantity_remaining}.` };
    }
    kept.push({
      invoice_item_id: line.invoice_item_id,
      product_id: line.product_id,
      quantity,
      return_to_stock: line.return_to_stock && returnRoom(line) > 0,
    });
  }
  return kept.length === 0 ? { error: NO_LINE_TO_CREDIT } : { lines: kept };
}

// The lines an edited credit note starts from: its stored lines spread over the invoice lines of
// their articles, each up to what remains on it, as what is already credited is counted
// (creditedLines.ts), so saving without a change credits the same quantity at the same price.
// Every invoice line of an article it credits is shown, with the return flag of its last line of
// that article; invoice lines of other articles are left out.
export function editLinesOf(lines: CreditNoteInvoiceLine[], items: StoredCreditNoteLine[]): CreditNoteEditorLine[] {
  const returned = new Map(items.map((item) => [Number(item.product_id), Number(item.return_to_stock) === 1]));
  const spread = spreadOverLines(
    lines.map((line) => ({ ...line, id: line.invoice_item_id, room: line.quantity_remaining })),
    items,
  );
  return lines
    .filter((line) => returned.has(line.product_id))
    .map((line) => ({
      ...line,
      qty_input: String(spread.get(line.invoice_item_id) ?? 0),
      return_to_stock: returned.get(line.product_id) ?? false,
    }));
}
