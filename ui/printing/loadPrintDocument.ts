// Builds the printable document of one kind and one record id from the main database. It only
// reads, one statement after the other, and keeps nothing between calls.
import type { Executor } from "../data/database";
import { getConsumablesDatabase, getDatabase } from "../data/handles";
import { isClientDocumentKind, loadClientDocument } from "./clientDocuments";
import { isStockDocumentKind, isSupplierDocumentKind, type PrintDocument, type PrintDocumentKind } from "./printDocument";
import { loadReceiptDocument } from "./receiptDocument";
import { loadStockDocument } from "./stockDocument";
import { loadSupplierDocument } from "./supplierDocuments";

export async function loadPrintDocument(
  kind: PrintDocumentKind,
  id: number,
  db: Executor = getDatabase(),
  cdb?: Executor,
): Promise<PrintDocument> {
  const text: string = kind;
  if (isClientDocumentKind(text)) return loadClientDocument(text, id, db);
  if (isSupplierDocumentKind(text)) return loadSupplierDocument(text, id, db, cdb ?? getConsumablesDatabase());
  if (text === "reglement") return loadReceiptDocument(id, db);
  if (isStockDocumentKind(text)) return loadStockDocument(id, db, cdb ?? getConsumablesDatabase());
  throw new Error(`Type de document non pris en charge: ${text}`);
}
