// The texts in which the three supplier document editors differ. How to use: pass one of the three
// records as `texts` to `SupplierDocumentEditorDialog`.
export interface SupplierEditorTexts {
  titleNew: string;
  titleEdit: string;
  referenceLabel: string;
  referencePlaceholder: string;
  /** Alert when the reference is empty on save. */
  referenceMissing: string;
  /** Whether the description ends with ". Pas de timbre fiscal." after the default rate. */
  noStampNote: boolean;
  /** End of the free-line note, after "pas suivi en stock". */
  freeLineNoteEnd: string;
  saveNew: string;
  /** Alert when loading a document fails without a message. */
  loadFailed: string;
}

export const SUPPLIER_INVOICE_TEXTS: SupplierEditorTexts = {
  titleNew: "Nouvelle facture fournisseur",
  titleEdit: "Modifier la facture fournisseur",
  referenceLabel: "Référence facture fournisseur *",
  referencePlaceholder: "Ex : 000123, FAC-A25…",
  referenceMissing: "Saisissez la référence de la facture fournisseur.",
  noStampNote: true,
  freeLineNoteEnd:
    ". Il n'appartient pas au catalogue et ne génère aucun mouvement de stock lors de l'enregistrement, la modification ou la suppression de la facture.",
  saveNew: "Enregistrer la facture",
  loadFailed: "Erreur lors du chargement de la facture.",
};

export const SUPPLIER_PURCHASE_ORDER_TEXTS: SupplierEditorTexts = {
  titleNew: "Nouveau bon de commande fournisseur",
  titleEdit: "Modifier le bon de commande fournisseur",
  referenceLabel: "Réf. *",
  referencePlaceholder: "Ex : BCF-001…",
  referenceMissing: "Saisissez la référence du bon de commande fournisseur.",
  noStampNote: false,
  freeLineNoteEnd: ". Il n'appartient pas au catalogue et ne génère aucun mouvement de stock.",
  saveNew: "Enregistrer le bon de commande",
  loadFailed: "Erreur lors du chargement du bon de commande.",
};

export const GOODS_RECEIPT_TEXTS: SupplierEditorTexts = {
  titleNew: "Nouveau bon de réception",
  titleEdit: "Modifier le bon de réception",
  referenceLabel: "Référence bon de réception *",
  referencePlaceholder: "Ex : 000123, BR-A25…",
  referenceMissing: "Saisissez la référence du bon de réception.",
  noStampNote: true,
  freeLineNoteEnd: ". Il n'appartient pas au catalogue.",
  saveNew: "Enregistrer le bon de réception",
  loadFailed: "Erreur lors du chargement du bon de réception.",
};
