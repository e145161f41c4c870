// Printable sales documents: quotations, sales orders, delivery notes, customer invoices and credit
// notes, each with its client. Table names come from the fixed map below, never from outside text.
import type { Executor } from "../data/database";
import { roundMoney } from "../data/money";
import { FALLBACK_LINE_TVA, priceDeliveryNoteLines } from "../sales/services/deliveryLinePrices";
import { computeLineTotal } from "../sales/services/totals";
import { computeLineTotals } from "./printHelpers";
import { CLIENT_PARTY_COLUMNS, clientParty } from "./printParty";
import {
  storedNumber,
  storedNumberOrNull,
  storedTextOrNull,
  type PrintDocument,
  type PrintLine,
} from "./printDocument";

type Row = Record<string, unknown>;

export type ClientDocumentKind = "devis" | "bon-commande" | "bon-livraison" | "facture-client" | "facture-avoir";

interface ClientDocumentTables {
  title: string;
  notFound: string;
  table: string;
  items: string;
  key: string;
}

const CLIENT_DOCUMENTS: Readonly<Record<ClientDocumentKind, ClientDocumentTables>> = {
  devis: {
    title: "Devis",
    notFound: "Devis introuvable",
    table: "quotations",
    items: "quotation_items",
    key: "quotation_id",
  },
  "bon-commande": {
    title: "Bon de commande",
    notFound: "Bon de commande introuvable",
    table: "sales_orders",
    items: "sales_order_items",
    key: "sales_order_id",
  },
  "bon-livraison": {
    title: "Bon de livraison",
    notFound: "Bon de livraison introuvable",
    table: "delivery_notes",
    items: "delivery_note_items",
    key: "delivery_note_id",
  },
  "facture-client": {
    title: "Facture",
    notFound: "Facture introuvable",
    table: "invoices",
    items: "invoice_items",
    key: "invoice_id",
  },
  "facture-avoir": {
    title: "Facture d'Avoir",
    notFound: "Facture d'avoir introuvable",
    table: "credit_notes",
    items: "credit_note_items",
    key: "credit_note_id",
  },
};

export function isClientDocumentKind(kind: string): kind is ClientDocumentKind {
  return Object.prototype.hasOwnProperty.call(CLIENT_DOCUMENTS, kind);
}

// The document row with all its columns and its client (inner join: a document whose client is
// missing counts as not found). `joined` adds left-joined columns, aliased by the caller.
async function loadHeader(
  tables: ClientDocumentTables,
  id: number,
  db: Executor,
  joined: { columns: string; joins: string } = { columns: "", joins: "" },
): Promise<Row> {
  const rows = await db.select<Row>(
    `SELECT d.*, ${CLIENT_PARTY_COLUMNS}${joined.columns} FROM ${tables.table} d ` +
      `JOIN clients c ON c.id = d.client_id ${joined.joins} WHERE d.id = ?`,
    [id],
  );
  if (rows.length === 0) throw new Error(tables.notFound);
  return rows[0];
}

// The product's barcode; an inactive article's former code (kept in barcode_original) comes first.
const BARCODE_COLUMN = "COALESCE(p.barcode_original, p.barcode) AS line_barcode";

const barcodeOf = (row: Row): string => storedTextOrNull(row.line_barcode) ?? "";

// Lines of a quotation, order, invoice or credit note; an item whose product is missing is left out.
async function loadItemLines(tables: ClientDocumentTables, id: number, db: Executor): Promise<PrintLine[]> {
  const rows = await db.select<Row>(
    `SELECT it.product_id, it.quantity, it.unit_price, it.total, it.tva_rate, it.remise, ` +
      `p.name AS line_name, ${BARCODE_COLUMN} FROM ${tables.items} it ` +
      `JOIN products p ON p.id = it.product_id WHERE it.${tables.key} = ? ORDER BY it.id ASC`,
    [id],
  );
  return rows.map((row) => {
    const barcode = barcodeOf(row);
    return {
      code: barcode === "" ? String(row.product_id) : barcode,
      designation: String(row.line_name ?? ""),
      quantity: storedNumber(row.quantity),
      unit_price: storedNumber(row.unit_price),
      total: storedNumber(row.total),
      tva_rate: storedNumber(row.tva_rate),
      remise: storedNumber(row.remise),
    };
  });
}

// Delivery-note lines priced by the sales chain's rule (a bare line takes its invoice's, then its
// order's values); a line whose article is missing is left out, as on the other documents.
async function loadDeliveryNoteLines(id: number, db: Executor): Promise<PrintLine[]> {
  const lines = await priceDeliveryNoteLines([id], db);
  return lines
    .filter((line) => line.product_exists)
    .map((line) => ({
      code: line.barcode ?? "",
      designation: line.product_name,
      quantity: line.quantity,
      unit_price: line.unit_price,
      total: computeLineTotal(line),
      tva_rate: line.tva_rate ?? FALLBACK_LINE_TVA,
      remise: line.remise,
    }));
}

// The invoice's delivery notes: those that name it, and the one it names itself, each number once.
async function loadInvoiceOrigin(header: Row, id: number, db: Executor) {
  const notes = await db.select<{ document_number: string; date: string }>(
    "SELECT document_number, date FROM delivery_notes WHERE invoice_id = ? OR id = ? ORDER BY id ASC",
    [id, header.delivery_note_id ?? -1],
  );
  const numbers: string[] = [];
  for (const note of notes) if (!numbers.includes(note.document_number)) numbers.push(note.document_number);
  return {
    origin_number: numbers.length > 0 ? numbers.join(", ") : null,
    bl_date: notes.length > 0 ? notes[0].date : null,
  };
}

function baseDocument(tables: ClientDocumentTables, header: Row, lines: PrintLine[]) {
  return {
    title: tables.title,
    document_number: String(header.document_number ?? ""),
    date: String(header.date ?? ""),
    client: clientParty(header),
    lines,
  };
}

export async function loadClientDocument(kind: ClientDocumentKind, id: number, db: Executor): Promise<PrintDocument> {
  const tables = CLIENT_DOCUMENTS[kind];
  switch (kind) {
    case "devis": {
      const header = await loadHeader(tables, id, db);
      const lines = await loadItemLines(tables, id, db);
      return { ...baseDocument(tables, header, lines), ...computeLineTotals(lines) };
    }
    case "bon-commande": {
      const header = await loadHeader(tables, id, db);
      const lines = await loadItemLines(tables, id, db);
      const delivery_date = storedTextOrNull(header.delivery_date);
      return { ...baseDocument(tables, header, lines), delivery_date, ...computeLineTotals(lines) };
    }
    case "bon-livraison": {
      const header = await loadHeader(tables, id, db);
      const lines = await loadDeliveryNoteLines(id, db);
      return { ...baseDocument(tables, header, lines), ...computeLineTotals(lines) };
    }
    case "facture-client": {
      const header = await loadHeader(tables, id, db);
      const lines = await loadItemLines(tables, id, db);
      const origin = await loadInvoiceOrigin(header, id, db);
      // The stored totals; the invoice services store the total with the stamp duty in it.
      return {
        ...baseDocument(tables, header, lines),
        ...origin,
        total_ht: storedNumber(header.subtotal),
        tva_amount: storedNumber(header.tva_amount),
        total_ttc: storedNumber(header.total_amount),
        timbre_fiscal: storedNumberOrNull(header.timbre_fiscal) ?? 1,
      };
    }
    case "facture-avoir": {
      const header = await loadHeader(tables, id, db, {
        columns: ", i.document_number AS origin_invoice_number",
        joins: "LEFT JOIN invoices i ON i.id = d.invoice_id",
      });
      const lines = await loadItemLines(tables, id, db);
      const computed = computeLineTotals(lines);
      const ht = roundMoney(storedNumberOrNull(header.subtotal) ?? computed.total_ht);
      const tva = roundMoney(storedNumberOrNull(header.tva_amount) ?? computed.tva_amount);
      const ttc = roundMoney(storedNumberOrNull(header.total_amount) ?? storedNumberOrNull(header.amount) ?? ht + tva);
      const used = roundMoney(header.used_amount);
      const refunded = roundMoney(header.refunded_amount);
      const available = roundMoney(ttc - used - refunded);
      return {
        ...baseDocument(tables, header, lines),
        origin_number: storedTextOrNull(header.origin_invoice_number),
        total_ht: ht,
        tva_amount: tva,
        total_ttc: ttc,
        avoir_info: {
          montant_utilise: used,
          montant_rembourse: refunded,
          montant_disponible: available < 0 ? 0 : available,
        },
      };
    }
  }
}
