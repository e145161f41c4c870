// The client ledger (invoices owed, payments and advances received, advance applications) and the
// two reports that read it: one client's sheet and every client's balance over a period.
import { compareNamesLoosely } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { amountOfMillimes, millimesSql, roundMoney, toMillimes } from "../../data/money";
import { clientDisplayNameSql } from "../../data/clientName";
import { daySql } from "../../data/listQuery";
import { countsForInvoiceOf } from "../../treasury/payments/conditions";
import type { ReportFilters, ReportResult, ReportRow } from "./catalogue";
import { addDateRangeConditions, buildWhereClause } from "./queryHelpers";
import { amountOf } from "./reportRules";

export interface ClientLedgerEntry {
  client_id: number | null;
  client_name: string;
  // "YYYY-MM-DD": the day of the stored date, whatever time of day follows it.
  date: string;
  rank: 0 | 1 | 2;
  id: number;
  label: string;
  debit: number;
  credit: number;
}

const methodLabels: Record<string, string> = {
  cash: "Espèces",
  especes: "Espèces",
  check: "Chèque",
  cheque: "Chèque",
  traite: "Traite",
  transfer: "Virement",
  virement: "Virement",
  avance: "Avance",
  avoir: "Avoir",
};

export function ledgerMethodLabel(method: string | null | undefined): string {
  const trimmed = (method ?? "").trim();
  if (!trimmed) return "—";
  const lower = trimmed.toLowerCase();
  return Object.hasOwn(methodLabels, lower) ? methodLabels[lower] : trimmed;
}

// Only instruments and transfers carry a reference worth showing.
const METHODS_WITH_REFERENCE = ["check", "cheque", "traite", "transfer", "virement"];

export function ledgerPaymentLabel(method: string | null | undefined, reference: string | null | undefined, suffix = ""): string {
  let label = `Paiement (${ledgerMethodLabel(method)})`;
  const ref = (reference ?? "").trim();
  if (ref && METHODS_WITH_REFERENCE.includes((method ?? "").trim().toLowerCase())) label += ` ${ref}`;
  if (suffix) label += ` ${suffix}`;
  return label;
}

const LEADING_DAY = /^(\d{4})-(\d{2})-(\d{2})/;

function periodBound(text: string): string {
  const match = LEADING_DAY.exec(text);
  return match ? `${match[3]}/${match[2]}/${match[1]}` : text;
}

export function describeReportPeriod(filters: ReportFilters): string {
  const from = (filters.dateFrom ?? "").trim();
  const to = (filters.dateTo ?? "").trim();
  if (from && to) return `Du ${periodBound(from)} au ${periodBound(to)}`;
  if (from) return `À partir du ${periodBound(from)}`;
  if (to) return `Jusqu'au ${periodBound(to)}`;
  return "Toutes périodes";
}

interface LedgerQuery {
  fixed: string[];
  clientColumn: string;
  dateColumn: string;
  // The entry's id, its own columns, and the tables with their joins (clients as c).
  idColumn: string;
  columns: string;
  from: string;
  // The stored amount and the side it goes to, for the balances summed in SQL.
  amount: string;
  side: "debit" | "credit";
  rank: ClientLedgerEntry["rank"];
  entry: (row: Record<string, unknown>) => Omit<ClientLedgerEntry, "rank">;
}

// An allocation without its own date is dated by its invoice (NULL and '' alike).
const ALLOCATION_DATE = "COALESCE(NULLIF(a.date, ''), i.date)";
const NOT_CANCELLED = "COALESCE(i.status, '') != 'cancelled'";
const ADVANCE_MONEY = "(r.type = 'avance' OR (r.type = 'reglement_impaye' AND r.invoice_id IS NULL))";

const text = (value: unknown) => (value === null || value === undefined ? "" : String(value));
const common = (row: Record<string, unknown>) => ({
  client_id: (row.client_id as number | null) ?? null,
  client_name: text(row.client_name),
  date: text(row.date),
  id: Number(row.id),
});

const ledgerQueries: LedgerQuery[] = [
  {
    fixed: [NOT_CANCELLED],
    clientColumn: "i.client_id",
    dateColumn: "i.date",
    idColumn: "i.id",
    columns: "i.id, i.document_number, i.total_amount",
    from: "invoices i LEFT JOIN clients c ON c.id = i.client_id",
    amount: "i.total_amount",
    side: "debit",
    rank: 0,
    entry: (row) => ({
      ...common(row),
      label: `Facture N° : ${text(row.document_number)}`,
      debit: amountOf(row.total_amount),
      credit: 0,
    }),
  },
  {
    fixed: ["COALESCE(r.type, '') != 'avance'", "r.invoice_id IS NOT NULL", NOT_CANCELLED, countsForInvoiceOf("r")],
    clientColumn: "r.client_id",
    dateColumn: "r.date",
    idColumn: "r.id",
    columns: "r.id, r.payment_method, r.reference, r.amount, i.document_number",
    from: "reglements r JOIN invoices i ON i.id = r.invoice_id LEFT JOIN clients c ON c.id = r.client_id",
    amount: "r.amount",
    side: "credit",
    rank: 1,
    entry: (row) => ({
      ...common(row),
      label: ledgerPaymentLabel(
        row.payment_method as string | null,
        row.reference as string | null,
        `pour facture N° : ${text(row.document_number)}`,
      ),
      debit: 0,
      credit: amountOf(row.amount),
    }),
  },
  {
    // The settlement of an advance's bounced cheque or bill bills no invoice and is no advance to
    // apply, but it is the client's money received in place of the bounced one.
    fixed: [ADVANCE_MONEY, "r.amount > 0", countsForInvoiceOf("r")],
    clientColumn: "r.client_id",
    dateColumn: "r.date",
    idColumn: "r.id",
    columns: "r.id, r.payment_method, r.reference, r.amount, so.document_number AS order_number",
    from: "reglements r LEFT JOIN clients c ON c.id = r.client_id LEFT JOIN sales_orders so ON so.id = r.sales_order_id",
    amount: "r.amount",
    side: "credit",
    rank: 1,
    entry: (row) => ({
      ...common(row),
      label: ledgerPaymentLabel(
        row.payment_method as string | null,
        row.reference as string | null,
        row.order_number === null || row.order_number === undefined ? "" : `pour bon de commande N° : ${text(row.order_number)}`,
      ),
      debit: 0,
      credit: amountOf(row.amount),
    }),
  },
  {
    fixed: [NOT_CANCELLED, "a.amount > 0"],
    clientColumn: "a.client_id",
    dateColumn: ALLOCATION_DATE,
    idColumn: "a.id",
    columns: "a.id, a.amount, a.avance_reglement_id, r.reference AS advance_reference, i.document_number",
    from: `avance_allocations a
       JOIN invoices i ON i.id = a.invoice_id
       LEFT JOIN reglements r ON r.id = a.avance_reglement_id
       LEFT JOIN clients c ON c.id = a.client_id`,
    amount: "a.amount",
    side: "debit",
    rank: 2,
    entry: (row) => ({
      ...common(row),
      label: `Apurement avance N° ${text(row.advance_reference).trim() || text(row.avance_reglement_id)} sur facture N° : ${text(row.document_number)}`,
      debit: amountOf(row.amount),
      credit: 0,
    }),
  },
];

// The conditions of one query for a client (or every client) and the filters' period.
function ledgerWhere(query: LedgerQuery, filters: ReportFilters, clientId: number | null): { where: string; params: unknown[] } {
  const conditions = [...query.fixed];
  const params: unknown[] = [];
  if (clientId !== null && clientId !== undefined) {
    conditions.push(`${query.clientColumn} = ?`);
    params.push(clientId);
  }
  addDateRangeConditions(conditions, params, query.dateColumn, filters);
  return { where: buildWhereClause(conditions), params };
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export async function getClientLedgerEntries(
  filters: ReportFilters,
  clientId: number | null,
  db: Executor = getDatabase(),
): Promise<ClientLedgerEntry[]> {
  const entries: ClientLedgerEntry[] = [];
  for (const query of ledgerQueries) {
    const { where, params } = ledgerWhere(query, filters, clientId);
    // Dated by the day alone, so that a time of day stored with an invoice neither puts it after
    // that day's payments nor shows it on another day.
    const rows = await db.select<Record<string, unknown>>(
      `SELECT ${query.columns}, ${daySql(query.dateColumn)} AS date, ${query.clientColumn} AS client_id, ${clientDisplayNameSql} AS client_name
       FROM ${query.from} ${where}`,
      params,
    );
    for (const row of rows) entries.push({ ...query.entry(row), rank: query.rank });
  }
  // A stable sort: entries equal in date, rank and id keep the order of the queries.
  return entries.sort((a, b) => byText(a.date, b.date) || a.rank - b.rank || a.id - b.id);
}

// Date, rank, id and query of an entry: the order of the ledger.
type FirstEntry = [string, number, number, number];

interface ClientTotals {
  client_id: number | null;
  client_name: string | null;
  numeric: number | null;
  texts: string | null;
  first: string;
}

// Every client's debit and credit summed by SQL, one grouped statement per query, as the entries
// of getClientLedgerEntries add up once each is shown to the millime: a balance is the sum of its
// lines as shown. A client's first entry (its least date, rank and id) keeps the order in which
// equal names are listed. Amounts stored as text are read as the entries read them.
async function getClientLedgerTotals(filters: ReportFilters, db: Executor) {
  // Debit and credit in whole millimes.
  const clients = new Map<string, { name: string; debit: number; credit: number; first: FirstEntry }>();
  // The four statements are in flight together. Each groups the period's rows by a sort of them
  // ("+" keeps the client's index out of the grouping): walked through that index, every row of
  // every year would be looked up in its table before the period drops it.
  const answers = await Promise.all(
    ledgerQueries.map((query) => {
      const { where, params } = ledgerWhere(query, filters, null);
      return db.select<ClientTotals>(
        `SELECT ${query.clientColumn} AS client_id, ${clientDisplayNameSql} AS client_name,
           SUM(CASE WHEN typeof(${query.amount}) IN ('integer', 'real') THEN ${millimesSql(query.amount)} ELSE 0 END) AS numeric,
           json_group_array(${query.amount}) FILTER (WHERE typeof(${query.amount}) = 'text') AS texts,
           MIN(${daySql(query.dateColumn)} || char(1) || printf('%020d', ${query.idColumn})) AS first
         FROM ${query.from} ${where} GROUP BY +${query.clientColumn}`,
        params,
      );
    }),
  );
  for (const [index, rows] of answers.entries()) {
    const query = ledgerQueries[index];
    for (const row of rows) {
      const texts = row.texts ? (JSON.parse(row.texts) as string[]) : [];
      const amount = texts.reduce((sum, value) => sum + toMillimes(value), Number(row.numeric) || 0);
      const cut = row.first.lastIndexOf("\u0001");
      const first: FirstEntry = [row.first.slice(0, cut), query.rank, Number(row.first.slice(cut + 1)), index];
      const key = String(row.client_id ?? null);
      const client = clients.get(key) ?? { name: text(row.client_name), debit: 0, credit: 0, first };
      client[query.side] += amount;
      if (compareFirst(first, client.first) < 0) client.first = first;
      clients.set(key, client);
    }
  }
  return [...clients.values()].sort((a, b) => compareFirst(a.first, b.first));
}

function compareFirst(a: FirstEntry, b: FirstEntry): number {
  return byText(a[0], b[0]) || a[1] - b[1] || a[2] - b[2] || a[3] - b[3];
}

const nullWhenZero = (amount: number) => {
  const value = roundMoney(amount);
  return value === 0 ? null : value;
};

export async function getClientSheetReport(filters: ReportFilters, db?: Executor): Promise<ReportResult> {
  const clientId = filters.clientId;
  if (clientId === null || clientId === undefined) throw new Error("Veuillez sélectionner un client.");
  const executor = db ?? getDatabase();
  const [client] = await executor.select<{ name: string | null }>(`SELECT ${clientDisplayNameSql} AS name FROM clients c WHERE c.id = ?`, [
    clientId,
  ]);
  const entries = await getClientLedgerEntries(filters, clientId, executor);
  const name = client ? (client.name ?? "") : null;
  return {
    columns: [
      { key: "date", header: "Date", type: "date" },
      { key: "label", header: "Libellé", type: "text" },
      { key: "debit", header: "Débit", type: "currency" },
      { key: "credit", header: "Crédit", type: "currency" },
    ],
    rows: entries.map((entry) => ({
      date: entry.date,
      label: entry.label,
      debit: nullWhenZero(entry.debit),
      credit: nullWhenZero(entry.credit),
    })),
    infoLines: [`Client : ${name === null ? "—" : name}`, `Période : ${describeReportPeriod(filters)}`],
    ...(name === null ? {} : { fileNameSuffix: name }),
  };
}

export async function getClientBalancesReport(filters: ReportFilters, db: Executor = getDatabase()): Promise<ReportResult> {
  // In the order of first entries, which a stable sort keeps for equal names.
  const sorted = (await getClientLedgerTotals(filters, db)).sort((a, b) => compareNamesLoosely(a.name, b.name));
  return {
    columns: [
      { key: "client", header: "Client", type: "text" },
      { key: "debit", header: "Débit", type: "currency" },
      { key: "credit", header: "Crédit", type: "currency" },
      { key: "solde", header: "Solde", type: "currency" },
    ],
    rows: sorted.map<ReportRow>((client) => ({
      client: client.name,
      debit: amountOfMillimes(client.debit),
      credit: amountOfMillimes(client.credit),
      solde: amountOfMillimes(client.debit - client.credit),
    })),
    infoLines: [`Période : ${describeReportPeriod(filters)}`],
  };
}

export interface ReportClient {
  id: number;
  name: string;
}

export async function listReportClients(db: Executor = getDatabase()): Promise<ReportClient[]> {
  const rows = await db.select<{ id: number; name: string | null }>(
    `SELECT c.id, ${clientDisplayNameSql} AS name FROM clients c ORDER BY c.id ASC`,
  );
  // By name in French order without regard to case or accents; equal names by id.
  return rows.map((row) => ({ id: row.id, name: row.name ?? "" })).sort((a, b) => compareNamesLoosely(a.name, b.name));
}
