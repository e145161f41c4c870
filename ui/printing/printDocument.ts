// The one record every printed page is drawn from, and the eleven kinds of printable document.

export const printDocumentKinds = [
  "devis",
  "bon-commande",
  "bon-livraison",
  "facture-client",
  "facture-avoir",
  "facture-fournisseur",
  "bon-commande-fournisseur",
  "bon-reception",
  "reglement",
  "entree-stock",
  "sortie-stock",
] as const;

export type PrintDocumentKind = (typeof printDocumentKinds)[number];
export type SupplierDocumentKind = "facture-fournisseur" | "bon-commande-fournisseur" | "bon-reception";
export type StockDocumentKind = "entree-stock" | "sortie-stock";

export function isPrintDocumentKind(kind: string): kind is PrintDocumentKind {
  return (printDocumentKinds as readonly string[]).includes(kind);
}

export function isSupplierDocumentKind(kind: string): kind is SupplierDocumentKind {
  return kind === "facture-fournisseur" || kind === "bon-commande-fournisseur" || kind === "bon-reception";
}

export function isStockDocumentKind(kind: string): kind is StockDocumentKind {
  return kind === "entree-stock" || kind === "sortie-stock";
}

// One printed line. Stock documents carry no prices (0) and no discount.
export interface PrintLine {
  code: string;
  designation: string;
  quantity: number;
  unit_price: number;
  total: number; // before tax, after the discount
  tva_rate: number; // percent
  remise?: number; // percent
}

// The client or the supplier of a document; empty for the stock documents. A client's fields are
// as stored (null stays null) and it has no address; a supplier's nulls become empty text.
export interface PrintParty {
  id?: number;
  societe?: string | null;
  nom?: string | null;
  address?: string;
  ville?: string | null;
  pays?: string | null;
  num_tel?: string | null;
  email?: string | null;
  identifiant?: string | null;
}

export interface CreditNoteInfo {
  montant_utilise: number;
  montant_rembourse: number;
  montant_disponible: number;
}

export interface StockDocumentInfo {
  source_label: string;
  warehouse: string | null;
  notes: string | null;
}

export interface ReceiptOrderItem {
  product_name: string;
  quantity: number;
  unit_price: number;
  total: number;
}

export interface PaymentInfo {
  amount: number;
  payment_method: string;
  invoice_number: string | null;
  order_number: string | null;
  type: string;
  notes: string | null;
  order_items: ReceiptOrderItem[];
}

// A field that a kind does not fill is absent.
export interface PrintDocument {
  title: string;
  document_number: string;
  date: string;
  delivery_date?: string | null;
  origin_number?: string | null;
  bl_date?: string | null;
  client: PrintParty;
  lines: PrintLine[];
  total_ht: number;
  tva_amount: number;
  total_ttc: number;
  timbre_fiscal?: number;
  avoir_info?: CreditNoteInfo;
  stock_info?: StockDocumentInfo;
  payment_info?: PaymentInfo;
}

// A stored number as a number; NULL (or nothing) reads as 0.
export function storedNumber(value: unknown): number {
  if (value === null || value === undefined || value === "") return 0;
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// A stored number, or null when the column is NULL.
export function storedNumberOrNull(value: unknown): number | null {
  return value === null || value === undefined ? null : storedNumber(value);
}

// Stored text, or null when the column is NULL.
export function storedTextOrNull(value: unknown): string | null {
  return value === null || value === undefined ? null : String(value);
}
