// The invoice, advance and unpaid-instrument lists: one SELECT each, rows in the order of the query.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { amountLeft, roundMoney } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { countsForInvoiceOf, paidOnInvoiceOf } from "../../treasury/payments/conditions";
import type { AdvanceSettlementMode, ReportColumn, ReportFilters, ReportResult, ReportRow } from "./catalogue";
import { addDateRangeConditions, buildWhereClause } from "./queryHelpers";
import { clientCodeSql, remainderOpenSql, remainderSettledSql } from "./reportRules";

const NOT_CANCELLED = "COALESCE(i.status, '') != 'cancelled'";
const INVOICE_PAID = "COALESCE(i.paid_amount, 0)";
const ADVANCE_APPLIED = "COALESCE(r.amount_applied, 0)";
const COUNTING_ADVANCE = `r.type = 'avance' AND ${countsForInvoiceOf("r")} AND r.amount > 0`;
// The advances kept, sorted by date ("+" keeps the payments' date index out of the order: walked
// through it, every payment of every year would be looked up in its table).
const ADVANCE_ORDER = "ORDER BY +r.date ASC, r.id ASC";

const orDash = (value: unknown): string => {
  const text = typeof value === "string" ? value.trim() : value === null || value === undefined ? "" : String(value);
  return text || "—";
};

async function selectRows(
  fixed: string[],
  dateColumn: string,
  filters: ReportFilters,
  build: (where: string) => string,
  db: Executor,
): Promise<Record<string, unknown>[]> {
  const conditions = [...fixed];
  const params: unknown[] = [];
  addDateRangeConditions(conditions, params, dateColumn, filters);
  return db.select<Record<string, unknown>>(build(buildWhereClause(conditions)), params);
}

const invoiceSelect =
  (extraColumns = "") =>
  (where: string) =>
    `SELECT i.id, i.document_number, i.date, ${clientDisplayNameSql} AS client_name, ${clientCodeSql("i.client_id")} AS client_code,
            i.subtotal, i.tva_amount, i.total_amount, i.paid_amount${extraColumns}
     FROM invoices i LEFT JOIN clients c ON c.id = i.client_id
     ${where}
     ORDER BY i.date ASC, i.id ASC`;

const invoiceColumns: ReportColumn[] = [
  { key: "document_number", header: "Numéro facture", type: "text" },
  { key: "date", header: "Date", type: "date" },
  { key: "client_name", header: "Client", type: "text" },
  { key: "client_code", header: "Code client", type: "text" },
  { key: "total_amount", header: "Montant TTC", type: "currency" },
];

const invoiceHead = (row: Record<string, unknown>): ReportRow => ({
  document_number: row.document_number as string,
  date: row.date as string,
  client_name: (row.client_name as string | null) ?? null,
  client_code: row.client_code as string,
  total_amount: (row.total_amount as number | null) ?? null,
});

export async function getPaidInvoicesReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  // The latest counting payment of each invoice kept, looked up through the payments' index on
  // their invoice: the payments of other invoices are not read.
  const lastPayment = `, (SELECT MAX(r.date) FROM reglements r WHERE r.invoice_id = i.id AND ${paidOnInvoiceOf("r")}) AS last_payment_date`;
  const rows = await selectRows(
    [NOT_CANCELLED, "i.total_amount > 0", remainderSettledSql("i.total_amount", INVOICE_PAID)],
    "i.date",
    filters,
    invoiceSelect(lastPayment),
    db,
  );
  return {
    columns: [...invoiceColumns, { key: "last_payment_date", header: "Date dernier règlement", type: "date" }],
    rows: rows.map((row) => ({ ...invoiceHead(row), last_payment_date: (row.last_payment_date as string | null) ?? null })),
  };
}

export async function getUnpaidInvoicesReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const rows = await selectRows(
    [NOT_CANCELLED, remainderOpenSql("COALESCE(i.total_amount, 0)", INVOICE_PAID)],
    "i.date",
    filters,
    invoiceSelect(),
    db,
  );
  return {
    columns: [
      ...invoiceColumns,
      { key: "paid_amount", header: "Montant réglé", type: "currency" },
      { key: "reste", header: "Solde restant", type: "currency" },
    ],
    rows: rows.map((row) => ({
      ...invoiceHead(row),
      paid_amount: (row.paid_amount as number | null) ?? null,
      reste: amountLeft(row.total_amount, row.paid_amount),
    })),
  };
}

export async function getAdvanceSettlementReport(
  filters: ReportFilters,
  mode: AdvanceSettlementMode,
  db: Executor = getDatabase(),
): Promise<ReportResult> {
  const settlement = mode === "apurees" ? remainderSettledSql("r.amount", ADVANCE_APPLIED) : remainderOpenSql("r.amount", ADVANCE_APPLIED);
  // Each advance kept is dated by its own allocations, looked up through their index on the advance.
  const rows = await selectRows(
    [COUNTING_ADVANCE, settlement],
    "r.date",
    filters,
    (where) =>
      `SELECT r.id, so.document_number AS ref_bc, r.date, ${clientDisplayNameSql} AS client_name,
              ${clientCodeSql("r.client_id")} AS client_code, r.amount, ${ADVANCE_APPLIED} AS applied,
              (SELECT MAX(NULLIF(a.date, '')) FROM avance_allocations a WHERE a.avance_reglement_id = r.id) AS date_apurement
       FROM reglements r
       LEFT JOIN clients c ON c.id = r.client_id
       LEFT JOIN sales_orders so ON so.id = r.sales_order_id
       ${where}
       ${ADVANCE_ORDER}`,
    db,
  );
  const head: ReportColumn[] = [
    { key: "ref_bc", header: "Référence BC", type: "text" },
    { key: "date", header: "Date", type: "date" },
    { key: "client_name", header: "Client", type: "text" },
    { key: "client_code", header: "Code client", type: "text" },
    { key: "amount", header: mode === "apurees" ? "Montant" : "Montant initial", type: "currency" },
    { key: "applied", header: "Montant apuré", type: "currency" },
  ];
  const tail: ReportColumn =
    mode === "apurees"
      ? { key: "date_apurement", header: "Date apurement", type: "date" }
      : { key: "remaining", header: "Montant restant", type: "currency" };
  return {
    columns: [...head, tail],
    rows: rows.map((row) => {
      const base: ReportRow = {
        ref_bc: orDash(row.ref_bc),
        date: row.date as string,
        client_name: (row.client_name as string | null) ?? null,
        client_code: row.client_code as string,
        amount: roundMoney(row.amount),
        applied: roundMoney(row.applied),
      };
      return mode === "apurees"
        ? { ...base, date_apurement: (row.date_apurement as string | null) ?? null }
        : { ...base, remaining: amountLeft(row.amount, row.applied) };
    }),
  };
}

const instrumentTypeLabels: Record<string, string> = { check: "Chèque", traite: "Traite" };

export async function getUnpaidInstrumentsReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const rows = await selectRows(
    ["p.status = 'impaye'"],
    "p.due_date",
    filters,
    (where) =>
      `SELECT p.id, p.type, p.reference, p.client_name, p.amount, p.payment_date, p.due_date, p.bank, p.ccb, p.invoice_number
       FROM portefeuille_items p
       ${where}
       ORDER BY p.due_date ASC, p.id DESC`,
    db,
  );
  return {
    columns: [
      { key: "type", header: "Type", type: "text" },
      { key: "reference", header: "Référence", type: "text" },
      { key: "client_name", header: "Client", type: "text" },
      { key: "amount", header: "Montant", type: "currency" },
      { key: "payment_date", header: "Date paiement", type: "date" },
      { key: "due_date", header: "Échéance", type: "date" },
      { key: "bank", header: "Banque (émetteur)", type: "text" },
      { key: "ccb", header: "CCB", type: "text" },
      { key: "invoice_number", header: "Facture", type: "text" },
    ],
    rows: rows.map((row) => ({
      type: instrumentTypeLabels[row.type as string] ?? ((row.type as string | null) || null),
      reference: (row.reference as string | null) ?? null,
      client_name: (row.client_name as string | null) ?? null,
      amount: roundMoney(row.amount),
      payment_date: (row.payment_date as string | null) ?? null,
      due_date: (row.due_date as string | null) ?? null,
      bank: orDash(row.bank),
      ccb: orDash(row.ccb),
      invoice_number: orDash(row.invoice_number),
    })),
  };
}

export async function getInvoiceListReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  const rows = await selectRows([NOT_CANCELLED], "i.date", filters, invoiceSelect(), db);
  return {
    columns: [
      { key: "client_name", header: "Client", type: "text" },
      { key: "document_number", header: "N° Facture", type: "text" },
      { key: "date", header: "Date", type: "date" },
      { key: "subtotal", header: "Total HT", type: "currency" },
      { key: "tva_amount", header: "Total TVA", type: "currency" },
      { key: "total_amount", header: "Total TTC", type: "currency" },
    ],
    rows: rows.map((row) => ({
      client_name: (row.client_name as string | null) ?? null,
      document_number: row.document_number as string,
      date: row.date as string,
      subtotal: roundMoney(row.subtotal),
      tva_amount: roundMoney(row.tva_amount),
      total_amount: roundMoney(row.total_amount),
    })),
  };
}

const advanceMethodLabels: Record<string, string> = {
  cash: "Espèces",
  transfer: "Virement",
  check: "Chèque",
  traite: "Traite",
  especes: "Espèces",
  virement: "Virement",
  cheque: "Chèque",
  carte: "Carte",
  prelevement: "Prélèvement",
  autre: "Autre",
};

// The method as stored, looked up exactly (no trimming, no change of case).
export function advanceMethodLabel(method: string | null | undefined): string {
  const stored = method ?? "";
  return Object.hasOwn(advanceMethodLabels, stored) ? advanceMethodLabels[stored] : stored;
}

export interface AdvanceAccountFields {
  payment_method: string | null;
  destination: string | null;
  transfer_account_name: string | null;
  instrument_status: string | null;
  instrument_account_name: string | null;
}

const lowerTrim = (value: string | null | undefined) => (value ?? "").trim().toLowerCase();

// Where the money of an advance went, as the advance list shows it.
export function advanceAccountLabel(row: AdvanceAccountFields): string {
  const method = lowerTrim(row.payment_method);
  const destination = (row.destination ?? "").trim();
  const transfer = (row.transfer_account_name ?? "").trim();
  const instrument = (row.instrument_account_name ?? "").trim();
  if (["cash", "especes", "espèces"].includes(method) || destination === "caisse") return "Caisse";
  if (["transfer", "virement"].includes(method) || destination === "bank") return transfer || instrument || "Banque";
  if (["check", "cheque", "chèque", "traite"].includes(method) || destination === "portefeuille") {
    const status = lowerTrim(row.instrument_status);
    if (!status || status === "en_portefeuille") return "Portefeuille";
    return instrument || transfer || (status === "encaisse" ? "Caisse" : "Banque");
  }
  return transfer || instrument || "—";
}

export async function getAdvanceListReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  // One instrument per advance, its lowest id, so an advance with two instruments stays one row;
  // looked up for each advance kept.
  const rows = await selectRows(
    [COUNTING_ADVANCE],
    "r.date",
    filters,
    (where) =>
      `SELECT r.id, ${clientDisplayNameSql} AS client_name, so.document_number AS order_number, r.date, r.amount,
              r.payment_method, r.reference, r.destination, tba.account_name AS transfer_account_name,
              p.status AS instrument_status, pba.account_name AS instrument_account_name
       FROM reglements r
       LEFT JOIN clients c ON c.id = r.client_id
       LEFT JOIN sales_orders so ON so.id = r.sales_order_id
       LEFT JOIN bank_accounts tba ON tba.id = r.bank_account_destination_id
       LEFT JOIN portefeuille_items p ON p.id = (SELECT MIN(p1.id) FROM portefeuille_items p1 WHERE p1.reglement_id = r.id)
       LEFT JOIN bank_accounts pba ON pba.id = p.bank_account_id
       ${where}
       ${ADVANCE_ORDER}`,
    db,
  );
  return {
    columns: [
      { key: "client_name", header: "Client", type: "text" },
      { key: "order_number", header: "N° Bon de commande", type: "text" },
      { key: "date", header: "Date", type: "date" },
      { key: "amount", header: "Montant", type: "currency" },
      { key: "payment_method", header: "Méthode", type: "text" },
      { key: "reference", header: "Référence", type: "text" },
      { key: "compte", header: "Compte", type: "text" },
    ],
    rows: rows.map((row) => ({
      client_name: (row.client_name as string | null) ?? null,
      order_number: orDash(row.order_number),
      date: row.date as string,
      amount: roundMoney(row.amount),
      payment_method: advanceMethodLabel(row.payment_method as string | null),
      reference: orDash(row.reference),
      compte: advanceAccountLabel(row as unknown as AdvanceAccountFields),
    })),
  };
}
