// How the movement history names sources and references, and which movements it lets the user change.
import type { StockMovementRow } from "../../services/types";

/** Sources of movements typed by hand in the stock dialogs: the only ones the history edits. */
export const editableStockSources: readonly string[] = ["achat", "manual", "retour", "sortie_stock"];

export const stockMovementSourceOptions: readonly { value: string; label: string }[] = [
  { value: "", label: "Toutes" },
  { value: "bl", label: "Bon de livraison" },
  { value: "achat", label: "Achat" },
  { value: "bon_reception", label: "Bon de réception" },
  { value: "facture_fournisseur", label: "Facture fournisseur" },
  { value: "manual", label: "Manuel" },
  { value: "correction", label: "Correction" },
  { value: "retour", label: "Retour" },
  { value: "sortie_stock", label: "Sortie stock (consommable)" },
];

const SOURCE_LABELS: Record<string, string> = {
  bl: "BL",
  bon_reception: "Bon de réception",
  achat: "Achat",
  manual: "Manuel",
  correction: "Correction",
  retour: "Retour",
  sortie_stock: "Sortie stock",
};

const SUPPLIER_INVOICE_PREFIX = /^ff[-\s]/i;

/** The "Source" cell: the document's number when there is one, else the source's label. */
export function movementReferenceText(row: Pick<StockMovementRow, "source" | "source_document_number">): string {
  const doc = (row.source_document_number ?? "").trim();
  const source = row.source ?? "";
  if (source === "facture_fournisseur") {
    if (doc === "") return "FF";
    return SUPPLIER_INVOICE_PREFIX.test(doc) ? doc : `FF-${doc}`;
  }
  if (doc !== "") return doc;
  if (source === "") return "—";
  return SOURCE_LABELS[source] ?? source;
}

export function isEditableMovement(row: Pick<StockMovementRow, "source">): boolean {
  return editableStockSources.includes(row.source ?? "");
}
