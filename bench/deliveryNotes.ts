// Delivery notes page: 10,000 notes in the advanced stock mode, a third invoiced by their own link,
// a third named by an invoice and a third through their sales order's invoice, loaded as the page
// loads them over the loopback transport (browser mode); and the order lookup of the creation
// dialog over 10,000 orders. Counts the bridge round trips, which must not grow with the row count.
// Run: bench/run.sh deliveryNotes
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { readStockSetup } from "../ui/sales/screens/deliveryNotes/stockSetup";
import { emptyDocumentFilters } from "../ui/data/documentFilters";
import { openedList } from "../ui/data/testing/listedRows";
import { deliveryNoteListSource } from "../ui/sales/services/deliveryNoteList";
import { findSalesOrderByNumber } from "../ui/sales/services/salesOrders";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const ROWS = 10_000;
const RUNS = 5;

const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute("INSERT INTO warehouses (id, name) VALUES (1, 'Dépôt Nord'), (2, 'Dépôt Sud')");
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES ('number_of_warehouses', '2'), ('default_warehouse_id', '1') " +
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
  );
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [200]);
  await db.execute(
    `${SERIES} INSERT INTO sales_orders (id, document_number, client_id, date, status, total_amount) ` +
      "SELECT n, 'BC-' || printf('%05d', n), 1 + n % 200, '2024-01-02', 'confirmed', 119 FROM seq",
    [ROWS],
  );
  // Note n: of order n when n % 3 = 0, on warehouse 1 + n % 2.
  await db.execute(
    `${SERIES} INSERT INTO delivery_notes (id, document_number, client_id, sales_order_id, date, status, warehouse_id) ` +
      "SELECT n, 'BL-' || printf('%05d', n), 1 + n % 200, CASE WHEN n % 3 = 0 THEN n END, '2024-01-04', 'finalized', 1 + n % 2 FROM seq",
    [ROWS],
  );
  await db.execute(
    `${SERIES} INSERT INTO invoices (id, document_number, client_id, delivery_note_id, sales_order_id, date, total_amount) ` +
      "SELECT n, 'FC-' || printf('%05d', n), 1 + n % 200, CASE WHEN n % 3 = 1 THEN n END, CASE WHEN n % 3 = 0 THEN n END, '2024-01-05', 119 FROM seq",
    [ROWS],
  );
  // Links of their own on the third that neither of the others reaches; their invoices name no note.
  await db.execute("UPDATE delivery_notes SET invoice_id = id WHERE id % 3 = 2");

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });

  const measure = async (label: string, goal: number, work: () => Promise<string>) => {
    const times: number[] = [];
    let trips = 0;
    let result = "";
    for (let run = 0; run < RUNS; run++) {
      calls = 0;
      const started = performance.now();
      result = await work();
      times.push(performance.now() - started);
      trips = calls;
    }
    console.log(`${label}: ${result}, median ${median(times).toFixed(1)} ms (goal < ${goal} ms), ${trips} bridge round trips`);
  };

  await measure("delivery notes page load", 300, async () => {
    // Its count and its first window of rows.
    const [setup, [{ count }, rows]] = await Promise.all([readStockSetup(), openedList(deliveryNoteListSource(emptyDocumentFilters(), ""))]);
    const invoiced = rows.filter((row) => row.facture_exists).length;
    return `${count} rows, ${invoiced} of the first ${rows.length} invoiced, ${setup.warehouses.length} warehouses`;
  });
  // The last order by id: every number is looked at before it is found.
  await measure("order lookup over 10,000 orders", 100, async () => (await findSalesOrderByNumber("BC-10000"))?.document_number ?? "none");
  await measure("order lookup finding nothing", 100, async () => (await findSalesOrderByNumber("ZZZ"))?.document_number ?? "none");
} finally {
  await host.stop();
}
