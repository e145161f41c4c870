// Each index on a growing table against the reads it serves, on the busy shop of BENCH_YEARS years
// (default 5; bench/support/busyShop.ts). Every read that the list pages, the pickers, the lookups
// by owner and the reports of the last year send is recorded as the services send it; each index
// its plan names is then weighed on that read: the read timed with the index and with it dropped
// (inside a transaction that is rolled back once the read is answered, so the file stays as it
// was), alternating, best of 3 each. Each run is timed through the bridge as the page reads it, and
// as a count of its rows in SQLite (the read's own work without the transfer; "–" where SQLite
// would plan the count otherwise). Both plans are printed. An index that took the place of a
// narrower one is weighed against that one. The reads of sales orders and advances follow on the
// copy given an order and an advance behind each delivery note, and the stock mode's in the
// advanced mode, the copy given two warehouses that share the movements. BENCH_INDEXES
// (comma-separated names) limits the indexes weighed.
// Run: bench/run.sh indexes
import { rmSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { listStockArticles } from "../ui/articles/services/stockArticles";
import { loadInventory } from "../ui/articles/services/catalogue";
import { openMovementHistory, readMovementHistoryPage } from "../ui/articles/services/movementHistory";
import { listOpenOrderedStock } from "../ui/articles/services/orderedStock";
import { listPickerArticles } from "../ui/articles/services/pickerArticles";
import { getProductStock, getProductStockByWarehouse } from "../ui/articles/services/stockLedger";
import { syncWarehousesIn } from "../ui/articles/services/stockMode";
import { listActiveClients } from "../ui/clients/services/clients";
import type { Executor } from "../ui/data/database";
import { CONSUMABLES_DATABASE_PATH, getConsumablesDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { loadDashboard } from "../ui/dashboard/services/dashboardData";
import { setTransport, type Transport } from "../ui/host/invoke";
import { listGoodsReceipts } from "../ui/purchasing/services/goodsReceipts";
import { supplierInvoiceListSource } from "../ui/purchasing/services/supplierInvoiceList";
import { listSupplierPurchaseOrders } from "../ui/purchasing/services/supplierPurchaseOrders";
import { listInvoicedSupplierIds, listSupplierForms } from "../ui/purchasing/services/suppliers";
import { loadClientStatement } from "../ui/sales/services/clientStatement";
import { listOpenInvoicesForClient } from "../ui/sales/services/creditNoteRefunds";
import { readInvoiceCredits } from "../ui/sales/services/creditNotes";
import { creditNoteListSource, emptyCreditNoteFilters } from "../ui/sales/services/creditNoteList";
import { loadDeliveryNoteForEdit } from "../ui/sales/services/deliveryNotes";
import { deliveryNoteListSource } from "../ui/sales/services/deliveryNoteList";
import { loadInvoiceDetails } from "../ui/sales/services/invoiceChanges";
import { invoiceListSource } from "../ui/sales/services/invoiceList";
import { emptyDocumentFilters } from "../ui/data/documentFilters";
import { openedList } from "../ui/data/testing/listedRows";
import { getDeliveryNoteLinesForInvoicing, listInvoiceableDeliveryNotes } from "../ui/sales/services/invoicing";
import { listQuotations, quotationsPageLoad } from "../ui/sales/services/quotationList";
import { salesOrderListSource } from "../ui/sales/services/salesOrderList";
import { getBankAccountBalance, getCaisseBalance } from "../ui/treasury/cash/balances";
import { listBankAccounts } from "../ui/treasury/cash/bankAccounts";
import { listExpenseLabelChoices } from "../ui/treasury/expenses/expenseLabels";
import { listExpenses } from "../ui/treasury/expenses/expenses";
import { listInstrumentsByStatus } from "../ui/treasury/instruments/instruments";
import { listOpeningEngagements, listOpeningInstruments } from "../ui/treasury/opening/openingSituation";
import { getAvailableAdvanceBalance, listOpenAdvances } from "../ui/treasury/payments/advances";
import { emptyReglementFilters, reglementListSource } from "../ui/treasury/payments/reglementList";
import { listRecettes } from "../ui/treasury/receipts/recettes";
import { buildAllBanksStatement, buildBankStatement, buildCaisseStatement } from "../ui/treasury/statements/statements";
import { listTreasuryTransfers } from "../ui/treasury/transfers/treasuryTransfers";
import { getReport } from "../ui/reports/services/getReport";
import type { ReportFilters } from "../ui/reports/services/catalogue";
import { busyShop } from "./support/busyShop";
import { loadAverage } from "./support/load";

const years = Number(process.env.BENCH_YEARS ?? 5);
const only = process.env.BENCH_INDEXES ? new Set(process.env.BENCH_INDEXES.split(",")) : null;
const ROUNDS = 3;

interface Read {
  file: string;
  sql: string;
  values: unknown[];
}

// What the reads are run for: the biggest client, one of its invoices made from a delivery note, the
// article moved most, the first bank account, and the last year.
interface Sample {
  client: { id: number; societe: string; nom: string };
  invoiceId: number;
  noteId: number;
  productId: number;
  productName: string;
  from: string;
  to: string;
}

type Case = [string, (sample: Sample) => Promise<unknown>];

const historyPages = async () => {
  const scope = await openMovementHistory({});
  const first = await readMovementHistoryPage(scope, null);
  await readMovementHistoryPage(scope, first.next);
};

const CASES: Case[] = [
  // The list pages, each as it loads.
  ["Article", () => loadInventory()],
  ["Devis", () => openedList(listQuotations(emptyDocumentFilters(), quotationsPageLoad()))],
  ["Bon de commande", () => openedList(salesOrderListSource(emptyDocumentFilters()))],
  ["Bon de livraison", () => openedList(deliveryNoteListSource(emptyDocumentFilters(), ""))],
  ["Facture client", () => openedList(invoiceListSource(emptyDocumentFilters()))],
  ["Facture client, the rows of its widest values", () => invoiceListSource(emptyDocumentFilters()).widest()],
  ["Facture d'avoir", () => openedList(creditNoteListSource(emptyCreditNoteFilters()))],
  ["Clients, the client picker", () => listActiveClients()],
  ["Liste des fournisseurs", () => Promise.all([listSupplierForms(), listInvoicedSupplierIds()])],
  ["Bon de commande fournisseur", () => openedList(listSupplierPurchaseOrders({ search: "", status: "", dateFrom: "", dateTo: "" }))],
  ["Bon de réception", () => openedList(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" }))],
  ["Factures fournisseurs", () => openedList(supplierInvoiceListSource({ search: "", status: "", dateFrom: "", dateTo: "" }))],
  ["Dépenses", () => Promise.all([openedList(listExpenses()), listExpenseLabelChoices()])],
  ["Recettes", () => Promise.all([openedList(listRecettes()), listBankAccounts()])],
  ["Portefeuille", () => openedList(listInstrumentsByStatus("en_portefeuille"))],
  ["Instruments bancaires", () => openedList(listInstrumentsByStatus("en_banque"))],
  ["Impayés", () => openedList(listInstrumentsByStatus("impaye"))],
  ["Mouvements", () => Promise.all([openedList(listTreasuryTransfers()), getCaisseBalance(), getBankAccountBalance(1)])],
  ["Relevé de caisse", (s) => buildCaisseStatement(s.from, s.to)],
  ["Relevé par CCB", (s) => buildBankStatement(1, s.from, s.to)],
  ["Relevé des CCB", (s) => buildAllBanksStatement(s.from, s.to)],
  ["Règlements", () => openedList(reglementListSource(emptyReglementFilters()))],
  ["Règlements, the rows of its widest values", () => reglementListSource(emptyReglementFilters()).widest()],
  ["Ancienne situation", () => Promise.all([listOpeningInstruments(), listOpeningEngagements()])],
  ["Tableau de bord", () => loadDashboard()],
  ["Historique des mouvements, first and next page", historyPages],
  ["Voir stock commandée", () => listOpenOrderedStock()],
  // The pickers.
  ["the article picker of the sales documents", () => listPickerArticles({ forSaleDocuments: true })],
  ["the article picker of the stock dialogs", () => listStockArticles()],
  // The lookups by owner.
  ["a client's statement (the biggest client)", (s) => loadClientStatement(s.client)],
  ["a client's advances", (s) => Promise.all([getAvailableAdvanceBalance(s.client.id), listOpenAdvances(s.client.id)])],
  ["a client's open invoices (credit note refund)", (s) => listOpenInvoicesForClient(s.client.id)],
  ["a client's delivery notes to invoice", (s) => listInvoiceableDeliveryNotes(s.client.id)],
  ["an invoice's details", (s) => loadInvoiceDetails(s.invoiceId)],
  ["an invoice's credits", (s) => readInvoiceCredits(s.invoiceId)],
  ["a delivery note opened for edit", (s) => loadDeliveryNoteForEdit(s.noteId)],
  ["a delivery note's lines to invoice", (s) => getDeliveryNoteLinesForInvoicing([s.noteId])],
  ["an article's stock", (s) => getProductStock(s.productId)],
  ["an article's movement history", (s) => openMovementHistory({ productName: s.productName }).then((scope) => readMovementHistoryPage(scope, null))],
];

// The reports of the last year, as the reports page builds them.
const yearOf = (s: Sample): ReportFilters => ({ dateFrom: s.from, dateTo: s.to, clientId: s.client.id });
const REPORT_CASES: Case[] = [
  ["the paid invoices' report", (s) => getReport("factures_payees", yearOf(s))],
  ["the delivery notes' reports", (s) => Promise.all(["bl_factures", "bl_non_factures", "liste_bl"].map((kind) => getReport(kind, yearOf(s))))],
  ["the client sheet and the client balances", (s) => Promise.all([getReport("fiche_client", yearOf(s)), getReport("solde_clients", yearOf(s))])],
];

// The reads of the sales orders and advances, which the busy shop has none of: the copy given a
// sales order behind each delivery note (its lines the note's) and an advance on each order, applied
// in full to the note's invoice.
const ORDER_CASES: Case[] = [
  ["the sales orders' report", (s) => getReport("liste_bc", yearOf(s))],
  ["the delivery notes' reports, their notes from orders", (s) => Promise.all(["bl_factures", "liste_bl"].map((kind) => getReport(kind, yearOf(s))))],
  ["the advances' reports", (s) => Promise.all(["avances_apurees", "avances_non_apurees", "liste_avances"].map((kind) => getReport(kind, yearOf(s))))],
  ["the client sheet with its advances", (s) => getReport("fiche_client", yearOf(s))],
  ["a delivery note's lines to invoice, from an order", (s) => getDeliveryNoteLinesForInvoicing([s.noteId])],
];

const ORDERS_AND_ADVANCES = [
  `INSERT INTO sales_orders (id, document_number, client_id, date, status, total_amount, created_at)
   SELECT id, 'BC-' || printf('%05d', id), client_id, date, 'delivered', 0, created_at FROM delivery_notes`,
  `INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total, tva_rate, remise)
   SELECT delivery_note_id, product_id, quantity, unit_price, quantity * unit_price, tva_rate, remise FROM delivery_note_items ORDER BY id`,
  "UPDATE delivery_notes SET sales_order_id = id",
  `INSERT INTO reglements (client_id, sales_order_id, type, amount, amount_applied, date, payment_method, destination)
   SELECT client_id, id, 'avance', 100, 100, date, 'cash', 'caisse' FROM sales_orders`,
  `INSERT INTO avance_allocations (avance_reglement_id, invoice_id, client_id, amount, date)
   SELECT r.id, dn.invoice_id, r.client_id, 100, r.date FROM reglements r JOIN delivery_notes dn ON dn.sales_order_id = r.sales_order_id
   WHERE r.type = 'avance' AND dn.invoice_id IS NOT NULL`,
];

// The reads of the advanced stock mode.
const ADVANCED_CASES: Case[] = [
  ["Article, advanced mode (stock per warehouse)", () => loadInventory()],
  ["an article's stock per warehouse", (s) => getProductStockByWarehouse(s.productId)],
  ["an article's stock in one warehouse", (s) => getProductStock(s.productId, 1)],
];

// Every read `run` sends, each once.
async function readsOf(transport: Transport, run: () => Promise<unknown>): Promise<Read[]> {
  const reads = new Map<string, Read>();
  setTransport({
    send: (cmd, args) => {
      if (cmd === "plugin:sql|select" && typeof args.query === "string") {
        const read = { file: String(args.db), sql: args.query, values: (args.values as unknown[]) ?? [] };
        reads.set(JSON.stringify(read), read);
      }
      return transport.send(cmd, args);
    },
  });
  try {
    await run();
  } finally {
    setTransport(transport);
  }
  return [...reads.values()];
}

const fileOf = (read: Read, db: Executor, cdb: Executor) => (read.file === CONSUMABLES_DATABASE_PATH ? cdb : db);

async function planOf(db: Executor, read: Read): Promise<string[]> {
  const rows = await db.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${read.sql}`, read.values);
  return rows.map((row) => row.detail);
}

// The secondary indexes a plan walks (not those SQLite makes for a key or a unique column).
const indexesIn = (plan: string[]) => [...new Set(plan.flatMap((line) => [...line.matchAll(/USING (?:COVERING )?INDEX (idx_\w+)/g)].map((m) => m[1])))];

class Rollback extends Error {}

// Runs `inside` in a transaction on `db` that is always rolled back; answers what it answers.
async function rolledBack<T>(db: Executor, inside: (tx: Executor) => Promise<T>): Promise<T> {
  let answer: T | undefined;
  await db
    .transaction(async (tx) => {
      answer = await inside(tx);
      throw new Rollback();
    })
    .catch((error: unknown) => {
      if (!(error instanceof Rollback)) throw error;
    });
  return answer as T;
}

// Every line of `inner` found in `outer`, in order.
const contains = (outer: string[], inner: string[]) => {
  let at = 0;
  for (const line of outer) if (line === inner[at]) at++;
  return at === inner.length;
};

interface Run {
  ms: number; // the read through the bridge, its rows answered
  sqliteMs: number | null; // its rows counted in SQLite, under the same plan (null where the plan differs)
  plan: string[];
  rows: number;
}

// An index that took the place of a narrower one is weighed against it: "without" reads through the
// index it replaced, as the file read before.
const REPLACED: Record<string, string> = {
  idx_reglements_invoice_id_counts_for_invoice_type_amount: "CREATE INDEX idx_reglements_invoice_id ON reglements (invoice_id)",
  idx_reglements_client_id_type_payment_method_amount: "CREATE INDEX idx_reglements_client_id ON reglements (client_id)",
};

// One run of the read, with the index or with it dropped for the read: through the bridge as the
// page reads it, and its rows counted in SQLite (one row back: the read's own work, without the
// transfer), where SQLite keeps the read's plan inside the count.
async function timed(db: Executor, read: Read, index: string, dropped: boolean): Promise<Run> {
  return rolledBack(db, async (tx) => {
    if (dropped) await tx.execute(`DROP INDEX ${index}`);
    if (dropped && REPLACED[index]) await tx.execute(REPLACED[index]);
    const plan = await planOf(tx, read);
    const counted = { ...read, sql: `SELECT COUNT(*) AS n FROM (${read.sql})` };
    const samePlan = contains(await planOf(tx, counted), plan);
    let started = performance.now();
    const rows = await tx.select(read.sql, read.values);
    const ms = performance.now() - started;
    started = performance.now();
    await tx.select(counted.sql, counted.values);
    const sqliteMs = samePlan ? performance.now() - started : null;
    return { ms, sqliteMs, plan, rows: rows.length };
  });
}

interface Weighed {
  index: string;
  read: Read;
  cases: string[];
  rows: number;
  withRun: Best;
  withoutRun: Best;
}

interface Best {
  ms: number;
  sqliteMs: number | null;
  plan: string[];
}

const best = (runs: Run[]): Best => {
  const sqlite = runs.map((run) => run.sqliteMs);
  return {
    ms: Math.min(...runs.map((run) => run.ms)),
    sqliteMs: sqlite.includes(null) ? null : Math.min(...(sqlite as number[])),
    plan: runs[runs.length - 1].plan,
  };
};

async function weigh(db: Executor, read: Read, index: string, cases: string[]): Promise<Weighed> {
  const withRuns: Run[] = [];
  const withoutRuns: Run[] = [];
  await timed(db, read, index, false); // warms the file's pages
  for (let round = 0; round < ROUNDS; round++) {
    for (const dropped of round % 2 === 0 ? [false, true] : [true, false]) {
      (dropped ? withoutRuns : withRuns).push(await timed(db, read, index, dropped));
    }
  }
  return { index, read, cases, rows: withRuns[0].rows, withRun: best(withRuns), withoutRun: best(withoutRuns) };
}

const figure = (ms: number | null) => (ms === null ? "–" : `${ms.toFixed(1)} ms`);
const ratioOf = (a: number | null, b: number | null) => (a === null || b === null ? null : a / Math.max(b, 0.001));
const ratioText = (ratio: number | null) => (ratio === null ? "–" : `${ratio.toFixed(2)}${ratio > 1.1 ? " slower" : ""}`);

const oneLine = (sql: string) => sql.replace(/\s+/g, " ").trim();

async function weighCases(transport: Transport, cases: Case[], sample: Sample, db: Executor, cdb: Executor): Promise<Weighed[]> {
  // Each distinct read once, with the cases that send it.
  const reads = new Map<string, { read: Read; cases: string[] }>();
  for (const [name, run] of cases) {
    for (const read of await readsOf(transport, () => run(sample))) {
      const key = JSON.stringify(read);
      const entry = reads.get(key) ?? { read, cases: [] };
      entry.cases.push(name);
      reads.set(key, entry);
    }
  }
  const weighed: Weighed[] = [];
  for (const { read, cases: names } of reads.values()) {
    const file = fileOf(read, db, cdb);
    for (const index of indexesIn(await planOf(file, read))) {
      if (only && !only.has(index)) continue;
      const result = await weigh(file, read, index, names);
      weighed.push(result);
      const { withRun: a, withoutRun: b } = result;
      console.log(
        `${index}: bridge ${figure(a.ms)} with, ${figure(b.ms)} without (${ratioText(ratioOf(a.ms, b.ms))}); ` +
          `in SQLite ${figure(a.sqliteMs)} with, ${figure(b.sqliteMs)} without (${ratioText(ratioOf(a.sqliteMs, b.sqliteMs))}); ` +
          `${result.rows} rows — ${names.join("; ")}`,
      );
      console.log(`    ${oneLine(read.sql)}${read.values.length > 0 ? `  ${JSON.stringify(read.values).slice(0, 120)}` : ""}`);
      console.log(`    with:    ${a.plan.join(" | ")}`);
      console.log(`    without: ${b.plan.join(" | ")}`);
    }
  }
  return weighed;
}

async function sampleOf(db: Executor): Promise<Sample> {
  const [client] = await db.select<Sample["client"]>(
    "SELECT id, societe, nom FROM clients WHERE id = (SELECT client_id FROM invoices GROUP BY client_id ORDER BY COUNT(*) DESC LIMIT 1)",
  );
  const [invoice] = await db.select<{ id: number; note: number }>(
    "SELECT id, delivery_note_id AS note FROM invoices WHERE client_id = ? AND delivery_note_id IS NOT NULL ORDER BY id DESC LIMIT 1",
    [client.id],
  );
  const [product] = await db.select<{ id: number; name: string }>(
    "SELECT p.id, p.name FROM products p WHERE p.id = (SELECT product_id FROM stock_movements GROUP BY product_id ORDER BY COUNT(*) DESC LIMIT 1)",
  );
  const [{ to }] = await db.select<{ to: string }>("SELECT MAX(date) AS \"to\" FROM invoices");
  const [{ from }] = await db.select<{ from: string }>("SELECT date(?, '-1 year', '+1 day') AS \"from\"", [to]);
  return { client, invoiceId: invoice.id, noteId: invoice.note, productId: product.id, productName: product.name, from, to };
}

function printTable(weighed: Weighed[]): void {
  console.log("\n| Index | Read (cases) | Rows | Bridge with / without | Ratio | In SQLite with / without | Ratio |");
  console.log("|---|---|---|---|---|---|---|");
  for (const { index, cases, rows, withRun: a, withoutRun: b } of weighed) {
    console.log(
      `| ${index} | ${cases.join("; ")} | ${rows} | ${figure(a.ms)} / ${figure(b.ms)} | ${ratioText(ratioOf(a.ms, b.ms))} | ` +
        `${figure(a.sqliteMs)} / ${figure(b.sqliteMs)} | ${ratioText(ratioOf(a.sqliteMs, b.sqliteMs))} |`,
    );
  }
}

const shop = busyShop(years);
const host = await startHost({ home: shop.home, keepFolder: true });
try {
  const db = await initDatabase();
  const cdb = getConsumablesDatabase();
  const sample = await sampleOf(db);
  console.log(`busy shop, ${years} year(s):`, shop.counts, "sample:", JSON.stringify(sample));
  console.log(`load average at the start: ${loadAverage()}`);
  const weighed = await weighCases(host.transport, [...CASES, ...REPORT_CASES], sample, db, cdb);

  await db.transaction(async (tx) => {
    for (const sql of ORDERS_AND_ADVANCES) await tx.execute(sql);
  });
  weighed.push(...(await weighCases(host.transport, ORDER_CASES, sample, db, cdb)));

  // The advanced mode: two warehouses sharing the movements and the delivery notes.
  await db.transaction(async (tx) => {
    await syncWarehousesIn(2, undefined, tx);
    await tx.execute("UPDATE company_settings SET value = '2' WHERE key = 'number_of_warehouses'");
    await tx.execute("UPDATE stock_movements SET warehouse_id = 1 + id % 2");
    await tx.execute("UPDATE delivery_notes SET warehouse_id = 1 + id % 2");
  });
  weighed.push(...(await weighCases(host.transport, ADVANCED_CASES, sample, db, cdb)));
  console.log(`load average at the end: ${loadAverage()}`);

  // The step's indexes that no read here walks.
  const indexes = await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
  const walked = new Set(weighed.map((w) => w.index));
  console.log(`\nindexes no read here walks: ${indexes.map((i) => i.name).filter((name) => !walked.has(name)).join(", ") || "none"}`);
  printTable(weighed);
} finally {
  await host.stop();
  rmSync(shop.home, { recursive: true, force: true });
}
