// Numbers of quotations, sales orders, delivery notes and customer invoices: the kind, a hyphen and
// the counter value filled with zeros to at least five digits (FC-00042, FC-100000).
import type { Executor } from "../../data/database";
import {
  nextSalesDocumentNumber,
  releaseSalesDocumentNumber,
  salesDocumentNumberTaken,
  type SalesDocumentKind,
} from "../../data/counters";
import { getDatabase } from "../../data/handles";

const SALES_KINDS: readonly string[] = ["DEV", "BC", "BL", "FC"];

export function formatSalesDocumentNumber(kind: SalesDocumentKind, value: number): string {
  return `${kind}-${String(value).padStart(5, "0")}`;
}

// Draws the next number of the kind through `executor`: inside a transaction, the draw commits or
// rolls back with it.
export async function generateDocumentNumber(kind: string, executor: Executor = getDatabase()): Promise<string> {
  if (kind === "FF") throw new Error("La référence facture fournisseur doit être saisie manuellement.");
  if (!SALES_KINDS.includes(kind)) throw new Error(`Type de document inconnu pour la génération de numéro : ${kind}`);
  const salesKind = kind as SalesDocumentKind;
  return formatSalesDocumentNumber(salesKind, await nextSalesDocumentNumber(salesKind, executor));
}

// What a guarded creation found once inside its transaction: it made the document, an attempt that
// ran just before it (a double click) already made it, or its guard now refuses.
export type GuardedOutcome<T> = { made: T } | { found: T } | { refusal: string };

// Draws the number and runs `write` in one transaction, so that the document and its number commit
// together: a crash at any moment leaves both or neither, and the series has no hole. `write` runs
// in a savepoint of its own. When it makes nothing, the number is given back in the same
// transaction, so a double click consumes one number; a refusal is thrown once that is committed.
// When it fails while another document already holds the number, only the draw commits: a number
// already taken stays consumed, so the retry draws the next one. Any other failure undoes the draw
// with the rest.
export async function createWithNumber<T>(
  kind: SalesDocumentKind,
  executor: Executor,
  write: (number: string, tx: Executor) => Promise<GuardedOutcome<T>>,
): Promise<T> {
  const outcome = await executor.transaction(async (tx): Promise<GuardedOutcome<T> | { failure: unknown }> => {
    const number = await generateDocumentNumber(kind, tx);
    let result: GuardedOutcome<T>;
    try {
      result = await tx.transaction((own) => write(number, own));
    } catch (failure) {
      // A check that cannot run (the program stopping) leaves the failure to undo everything.
      if (await salesDocumentNumberTaken(kind, number, tx).catch(() => false)) return { failure };
      throw failure;
    }
    if (!("made" in result)) await releaseSalesDocumentNumber(kind, number, tx);
    return result;
  });
  if ("failure" in outcome) throw outcome.failure;
  if ("refusal" in outcome) throw new Error(outcome.refusal);
  return "made" in outcome ? outcome.made : outcome.found;
}
