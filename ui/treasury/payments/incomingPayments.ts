// The booking of money received (an invoice payment, an advance, the settlement of an unpaid
// instrument, another receipt): cash goes to the cash box, a transfer to its bank account, a cheque
// or a bill of exchange to the portfolio, where it moves no money until it is cashed.
import type { Executor } from "../../data/database";
import { insertBankMovement, insertCaisseMovement, type MovementSource } from "../cash/movements";

export type IncomingPaymentMethod = "cash" | "check" | "transfer" | "traite";

export type ReglementDestination = "caisse" | "bank" | "portefeuille";

export const TRANSFER_ACCOUNT_REQUIRED = "Le compte bancaire de destination est obligatoire pour un virement.";

// A transfer is booked on the account it credits: without one it is refused.
export function requireTransferAccount(method: string, bankAccountId: number | null): void {
  if (method === "transfer" && bankAccountId === null) throw new Error(TRANSFER_ACCOUNT_REQUIRED);
}

export function destinationForMethod(method: string): ReglementDestination {
  if (method === "cash") return "caisse";
  if (method === "transfer") return "bank";
  return "portefeuille";
}

// What the portfolio keeps of a cheque or bill: the values as they are to be stored.
export interface IncomingInstrument {
  reference: string;
  clientName: string;
  dueDate: string;
  bank: string | null;
  ccb: string | null;
  invoiceId: number | null;
  invoiceNumber: string | null;
  originalImpayeId?: number | null;
}

// The record the booking belongs to: a payment row, or for another receipt its `recettes` row.
export type IncomingBookingOwner =
  | { reglementId: number; recetteId?: undefined }
  | { reglementId?: undefined; recetteId: number };

export type IncomingBooking = IncomingBookingOwner & {
  source: Extract<MovementSource, "reglement_facture" | "avance" | "reglement_impaye" | "recette">;
  method: IncomingPaymentMethod;
  date: string;
  amount: number;
  reference: string | null;
  bankAccountId: number | null;
  instrument: IncomingInstrument;
};

// Writes the one booking of its owner, inside the caller's transaction.
export async function bookIncomingPayment(booking: IncomingBooking, tx: Executor): Promise<void> {
  const movement = {
    date: booking.date,
    amount: booking.amount,
    movement_type: "credit",
    source: booking.source,
    reglement_id: booking.reglementId ?? null,
    recette_id: booking.recetteId ?? null,
  } as const;
  if (booking.method === "cash") {
    await insertCaisseMovement(movement, tx);
    return;
  }
  if (booking.method === "transfer") {
    if (booking.bankAccountId === null) throw new Error(TRANSFER_ACCOUNT_REQUIRED);
    await insertBankMovement(booking.bankAccountId, { ...movement, reference: booking.reference }, tx);
    return;
  }
  const instrument = booking.instrument;
  await tx.execute(
    `INSERT INTO portefeuille_items
       (reglement_id, recette_id, origin, type, reference, client_name, amount, payment_date, due_date, bank, ccb,
        invoice_id, invoice_number, status, original_impaye_id)
     VALUES (?, ?, 'client', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'en_portefeuille', ?)`,
    [
      booking.reglementId ?? null,
      booking.recetteId ?? null,
      booking.method,
      instrument.reference,
      instrument.clientName,
      booking.amount,
      booking.date,
      instrument.dueDate,
      instrument.bank,
      instrument.ccb,
      instrument.invoiceId,
      instrument.invoiceNumber,
      instrument.originalImpayeId ?? null,
    ],
  );
}
