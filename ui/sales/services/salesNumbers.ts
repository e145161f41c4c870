// Numbers of quotations, sales orders, delivery notes and customer invoices: the kind, a hyphen and
// the counter value filled with zeros to at least five digits (FC-00042, FC-100000).
import type { Executor } from "../../data/database";
import { nextSalesDocumentNumber, type SalesDocumentKind } from "../../data/counters";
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
