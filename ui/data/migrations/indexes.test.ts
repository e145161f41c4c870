// The reads that grow with the books go through an index: the plan SQLite makes for every statement
// a list, a statement or a lookup sends scans no growing table without one and sorts none of them
// in a temporary tree; and where an index that does not hold the columns read would give most of a
// table's rows (a whole table in its order, the movements of the one busy account), looking each
// of them up in the table costs more than a scan, so such reads go through an index that covers
// them.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import { startHost } from "../../../tests/support/host";
import { getConsumableStock } from "../../articles/services/consumableLedger";
import { openMovementHistory, readMovementHistoryPage } from "../../articles/services/movementHistory";
import { loadInventory } from "../../articles/services/catalogue";
import { getProductStock } from "../../articles/services/stockLedger";
import { setTransport } from "../../host/invoke";
import { listGoodsReceipts } from "../../purchasing/services/goodsReceipts";
import { supplierInvoiceListSource } from "../../purchasing/services/supplierInvoiceList";
import { listSupplierPurchaseOrders } from "../../purchasing/services/supplierPurchaseOrders";
import { loadClientStatement } from "../../sales/services/clientStatement";
import { creditNoteListSource, emptyCreditNoteFilters } from "../../sales/services/creditNoteList";
import { deliveryNoteListSource } from "../../sales/services/deliveryNoteList";
import { loadInvoiceDetails } from "../../sales/services/invoiceChanges";
import { invoiceListSource } from "../../sales/services/invoiceList";
import { emptyDocumentFilters } from "../documentFilters";
import { openedList } from "../testing/listedRows";
import { listQuotations, quotationsPageLoad } from "../../sales/services/quotationList";
import { salesOrderListSource } from "../../sales/services/salesOrderList";
import { listExpenses } from "../../treasury/expenses/expenses";
import { emptyReglementFilters, reglementListSource } from "../../treasury/payments/reglementList";
import { getBankAccountBalance, listBankAccountBalances } from "../../treasury/cash/balances";
import { bankNetBefore, buildAllBanksStatement, buildBankStatement, buildCaisseStatement } from "../../treasury/statements/statements";
import { getReport } from "../../reports/services/getReport";
import type { ReportKind } from "../../reports/services/catalogue";
import type { Executor } from "../database";
import type { ListSource } from "../listQuery";
import { CONSUMABLES_DATABASE_PATH, getConsumablesDatabase } from "../handles";
import { initDatabase } from "../init";

let host: TestHost;
let db: Executor;
let cdb: Executor;

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
  cdb = getConsumablesDatabase();
  // One row of each kind, so that every service goes on to its later reads.
  for (const sql of [
    "INSERT INTO clients (id, societe, nom) VALUES (1, 'Société A', '')",
    "INSERT INTO products (id, name, buy_price) VALUES (1, 'Vis', 1)",
    `INSERT INTO bank_accounts (id, account_name, bank_name, account_number, account_holder, account_type)
       VALUES (1, 'Compte', 'Banque', '1', 'Gérant', 'manager')`,
    "INSERT INTO invoices (id, document_number, client_id, date, total_amount) VALUES (1, 'FC-00001', 1, '2024-01-01', 10)",
    "INSERT INTO reglements (client_id, amount, date, payment_method, invoice_id) VALUES (1, 5, '2024-01-02', 'cash', 1)",
    "INSERT INTO stock_movement_groups (id, type, doc_number, source, created_at) VALUES (1, 'IN', 1, 'manual', '2024-01-01T10:00:00')",
    `INSERT INTO stock_movements (product_id, type, quantity, source, created_at, group_id)
       VALUES (1, 'IN', 1, 'manual', '2024-01-01T10:00:00', 1), (1, 'OUT', 1, 'bl', '2024-01-02 10:00:00', NULL)`,
  ]) {
    await db.execute(sql);
  }
});
afterAll(() => host.stop());

interface Recorded {
  file: string;
  sql: string;
  values: unknown[];
}

// Every read `run` sends, with its values and its file.
async function readsOf(run: () => Promise<unknown>): Promise<Recorded[]> {
  const recorded: Recorded[] = [];
  setTransport({
    send: (cmd, args) => {
      if (cmd === "plugin:sql|select" && typeof args.query === "string") {
        recorded.push({ file: String(args.db), sql: args.query, values: (args.values as unknown[]) ?? [] });
      }
      return host.transport.send(cmd, args);
    },
  });
  try {
    await run();
  } finally {
    setTransport(host.transport);
  }
  return recorded;
}

// The plan lines that break the case's rule: a bare scan of a table named (as the plan names it,
// by alias) in `noScan`, with `noSort` any temporary tree, and a table named in `covered` read
// through an index that does not cover the read.
async function faults(
  run: () => Promise<unknown>,
  noScan: readonly string[],
  noSort: boolean | "order",
  covered: readonly string[] = [],
): Promise<string[]> {
  const found: string[] = [];
  for (const read of await readsOf(run)) {
    const file = read.file === CONSUMABLES_DATABASE_PATH ? cdb : db;
    const plan = await file.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${read.sql}`, read.values);
    for (const { detail } of plan) {
      const scanned = /^SCAN (\S+)$/.exec(detail)?.[1];
      const uncovered = /^(?:SCAN|SEARCH) (\S+) USING INDEX /.exec(detail)?.[1];
      if (
        (scanned && noScan.includes(scanned)) ||
        (noSort === true && detail.includes("TEMP B-TREE")) ||
        (noSort === "order" && detail.includes("TEMP B-TREE FOR ORDER BY")) ||
        (uncovered && covered.includes(uncovered))
      ) {
        found.push(`${detail} — ${read.sql.replace(/\s+/g, " ").slice(0, 160)}`);
      }
    }
  }
  return found;
}

const historyPages = async () => {
  const scope = await openMovementHistory({});
  const first = await readMovementHistoryPage(scope, null, 1);
  await readMovementHistoryPage(scope, first.next, 1);
};

// The stock mode with one warehouse, for the run of `read` only.
const withWarehouses = (read: () => Promise<unknown>) => async () => {
  await db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'Dépôt')");
  await db.execute("UPDATE company_settings SET value = '1' WHERE key = 'number_of_warehouses'");
  try {
    await read();
  } finally {
    await db.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'");
    await db.execute("DELETE FROM warehouses");
  }
};

// The first two windows of a list, as the page reads them when it opens and scrolls.
const windowsOf = (source: ListSource<unknown, unknown>) => [source.rows(0, 100), source.rows(100, 100)];

// `noSort`: no temporary tree at all, or ("order") none for the order of the rows, where a list
// groups a few rows for its figures.
const CASES: [string, () => Promise<unknown>, string[], boolean | "order", string[]?][] = [
  // The rows come in the index's order, and the sums of what is paid read no payment row.
  ["the invoices list and its paid sums", () => openedList(invoiceListSource(emptyDocumentFilters())), ["r"], "order", ["r"]],
  ["an invoice's lines, payments and delivery notes", () => loadInvoiceDetails(1), ["l", "r", "dn", "dni"], false],
  ["a client's statement", () => loadClientStatement({ id: 1, societe: "Société A", nom: "" }), ["invoices", "r", "p"], false],
  // The footer counts and sums every payment the filters keep, from an index that holds what it sums.
  ["the payments list's windows", () => Promise.all(windowsOf(reglementListSource(emptyReglementFilters()))), ["r"], true],
  ["the payments list's summary", () => reglementListSource(emptyReglementFilters()).summary(), ["r"], true, ["r"]],
  // The rows of the widest values are found through indexes on the measures, walked from the largest.
  ["the invoices list's widest rows", () => invoiceListSource(emptyDocumentFilters()).widest(), ["invoices", "f", "clients", "c", "o"], "order"],
  ["the payments list's widest rows", () => reglementListSource(emptyReglementFilters()).widest(), ["reglements", "r", "invoices", "clients", "c", "o"], "order"],
  ["one bank account's statement", () => buildBankStatement(1, "2024-01-01", "2024-12-31"), ["bank_account_movements"], true],
  ["every bank account's statement", () => buildAllBanksStatement("2024-01-01", "2024-12-31"), [], true],
  ["the cash statement's lines", () => buildCaisseStatement("2024-01-01", "2024-12-31"), [], true],
  ["the expenses list", () => openedList(listExpenses()), [], true],
  ["the delivery notes list", () => openedList(deliveryNoteListSource(emptyDocumentFilters(), "")), [], true],
  ["the sales orders list", () => openedList(salesOrderListSource(emptyDocumentFilters())), [], true],
  ["the quotations list", () => openedList(listQuotations(emptyDocumentFilters(), quotationsPageLoad())), [], true],
  ["the credit notes list", () => openedList(creditNoteListSource(emptyCreditNoteFilters())), [], true],
  ["the supplier invoices list", () => openedList(supplierInvoiceListSource({ search: "", status: "", dateFrom: "", dateTo: "" })), [], true],
  ["the purchase orders list", () => openedList(listSupplierPurchaseOrders({ search: "", status: "", dateFrom: "", dateTo: "" })), [], true],
  ["the goods receipts list", () => openedList(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" })), [], true],
  ["the stock history, first and next page", historyPages, ["sm", "g"], true],
  ["the stock history of one article", () => openMovementHistory({ productName: "Vis" }).then((s) => readMovementHistoryPage(s, null)), ["g"], false],
  ["an article's stock", () => getProductStock(1), ["stock_movements"], false],
  ["a consumable's stock", () => getConsumableStock(1), ["consumable_stock_movements"], false],
  [
    "the articles page's stock per warehouse",
    withWarehouses(() => loadInventory()),
    [],
    true,
    ["stock_movements", "consumable_stock_movements"],
  ],
  [
    "the bank balances and the balance before a statement",
    () => Promise.all([getBankAccountBalance(1), listBankAccountBalances(), bankNetBefore(1, "2024-06-01")]),
    ["m", "bank_account_movements"],
    false,
    ["m", "bank_account_movements"],
  ],
];

describe("query plans of the reads that grow with the books", () => {
  it.each(CASES)("%s", async (_, run, noScan, noSort, covered) => {
    expect(await faults(run, noScan, noSort, covered)).toEqual([]);
  });
});

// A report of one period keeps its documents (period, status, invoiced or not) before it reads
// anything else: each table but its own is searched for the rows it keeps (no scan), no subquery is
// computed whole (materialized) before the period applies, and the rows kept are sorted or grouped
// (a temporary tree), never walked in an index's order to spare that, which looks every row of
// every year up in the table. `own`: the aliases of the tables its period and criteria run over.
const REPORT_CASES: [ReportKind, string[]][] = [
  ["factures_payees", ["i"]],
  ["factures_impayees", ["i"]],
  ["avances_apurees", ["r"]],
  ["avances_non_apurees", ["r"]],
  ["bl_factures", ["dn"]],
  ["bl_non_factures", ["dn"]],
  ["impayes", ["p"]],
  ["liste_factures", ["i"]],
  ["liste_bl", ["dn"]],
  ["liste_bc", ["o"]],
  ["liste_avances", ["r"]],
  ["fiche_paie", ["e", "p", "d"]],
  ["fiche_client", []],
  ["solde_clients", ["i", "r", "a"]],
];

describe("query plans of the reports", () => {
  it.each(REPORT_CASES)("%s", async (kind, own) => {
    const found: string[] = [];
    for (const read of await readsOf(() => getReport(kind, { dateFrom: "2024-01-01", dateTo: "2024-12-31", clientId: 1 }))) {
      const plan = (await db.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${read.sql}`, read.values)).map((row) => row.detail);
      const sorted = plan.some((detail) => detail.includes("TEMP B-TREE"));
      for (const detail of plan) {
        const [, scanned, through] = /^SCAN (\S+)(.*)$/.exec(detail) ?? [];
        if ((scanned && (!own.includes(scanned) || (!sorted && through.includes(" USING INDEX ")))) || detail.startsWith("MATERIALIZE")) {
          found.push(`${detail} — ${read.sql.replace(/\s+/g, " ").slice(0, 160)}`);
        }
      }
    }
    expect(found).toEqual([]);
  });
});
