// Numbers of quotations, sales orders, delivery notes and customer invoices: the kind, a hyphen and
// the counter value filled with zeros to at least five digits (FC-00042, FC-100000).
import type { Executor } from "../../data/database";
import { nextSalesDocumentNumber, releaseSalesDocumentNumber, type SalesDocumentKind } from "../../data/counters";
import { getDatabase } from "../../data/handles";

const SALES_KINDS: readonly string[] = ["DEV", "BC", "BL", "FC"];

export function formatSalesDocumentNumber(kind: SalesDocumentKind, value: number): string {
  return `${kind}-${String(value).padStart(5, "0")}`;
}

// Draws the next number of the kind. Through the main handle the draw commits on its own, so a
// creation that fails later leaves the number consumed and its retry draws a new one.
export async function generateDocumentNumber(kind: string, executor: Executor = getDatabase()): Promise<string> {
  if (kind === "FF") throw new Error("La référence facture fournisseur doit être saisie manuellement.");
  if (!SALES_KINDS.includes(kind)) throw new Error(`Type de document inconnu pour la génération de numéro : ${kind}`);
  const salesKind = kind as SalesDocumentKind;
  return formatSalesDocumentNumber(salesKind, await nextSalesDocumentNumber(salesKind, executor));
}

// What a guarded creation found once inside its transaction: it made the document, an attempt that
// ran just before it (a double click) already made it, or its guard now refuses.
export type GuardedOutcome<T> = { made: T } | { found: T } | { refusal: string };

// Draws a number in its own statement, then runs `write` in one transaction with the guard read again
// there. When `write` makes nothing, the number is given back in the same transaction (the counter
// only goes down when it is still the last one drawn), so a double click consumes one number; a
// refusal is thrown once that give-back is committed.
export async function createWithNumber<T>(
  kind: SalesDocumentKind,
  executor: Executor,
  write: (number: string, tx: Executor) => Promise<GuardedOutcome<T>>,
): Promise<T> {
  const number = await generateDocumentNumber(kind, executor);
  const outcome = await executor.transaction(async (tx) => {
    const result = await write(number, tx);
    if (!("made" in result)) await releaseSalesDocumentNumber(kind, number, tx);
    return result;
  });
  if ("refusal" in outcome) throw new Error(outcome.refusal);
  return "made" in outcome ? outcome.made : outcome.found;
}
