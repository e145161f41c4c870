// Quotations and sales orders pages: 10,000 quotations and 10,000 orders, with advances on half the
// orders, delivery notes on a third and invoices on a quarter, loaded as each page loads them over
// the loopback transport (browser mode). Counts the bridge round trips, which must not grow with
// the row count.
// Run: bench/run.sh salesQuotes
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { getDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { emptyDocumentFilters } from "../ui/data/documentFilters";
import { openedList } from "../ui/data/testing/listedRows";
import { listQuotations, quotationsPageLoad } from "../ui/sales/services/quotationList";
import { salesOrderListSource } from "../ui/sales/services/salesOrderList";
import { median } from "./support/stats";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const ROWS = 10_000;
const RUNS = 5;

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [200]);
  await db.execute(
    `${SERIES} INSERT INTO quotations (id, document_number, client_id, date, status, total_amount) ` +
      "SELECT n, 'DEV-' || printf('%05d', n), 1 + n % 200, '2024-01-01', 'draft', 119 FROM seq",
    [ROWS],
  );
  // Every order refers to a quotation; the first load marks them accepted.
  await db.execute(
    `${SERIES} INSERT INTO sales_orders (id, document_number, client_id, quotation_id, date, status, total_amount) ` +
      "SELECT n, 'BC-' || printf('%05d', n), 1 + n % 200, n, '2024-01-02', 'pending', 119 FROM seq",
    [ROWS],
  );
  await db.execute(
    "INSERT INTO reglements (client_id, sales_order_id, type, amount, date, payment_method) " +
      "SELECT client_id, id, 'avance', 20, '2024-01-03', 'cash' FROM sales_orders WHERE id % 2 = 0",
  );
  await db.execute(
    "INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date) " +
      "SELECT 'BL-' || printf('%05d', id), client_id, id, '2024-01-04' FROM sales_orders WHERE id % 3 = 0",
  );
  await db.execute(
    "INSERT INTO invoices (document_number, client_id, sales_order_id, date, total_amount) " +
      "SELECT 'FC-' || printf('%05d', id), client_id, id, '2024-01-05', 119 FROM sales_orders WHERE id % 4 = 0",
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });

  const measure = async (label: string, load: () => Promise<number>) => {
    const times: number[] = [];
    let trips = 0;
    let count = 0;
    for (let run = 0; run < RUNS; run++) {
      calls = 0;
      const started = performance.now();
      count = await load();
      times.push(performance.now() - started);
      trips = calls;
    }
    console.log(`${label}: ${count} rows, median ${median(times).toFixed(1)} ms (goal < 300 ms), ${trips} bridge round trips`);
  };

  // What each page reads when it opens: its count and total, and its first window of rows.
  await measure("quotations page load", async () => (await openedList(listQuotations(emptyDocumentFilters(), quotationsPageLoad())))[0].count);
  await measure("sales orders page load", async () => (await openedList(salesOrderListSource(emptyDocumentFilters())))[0].count);
  console.log(`accepted after the loads: ${(await getDatabase().select<{ n: number }>("SELECT COUNT(*) AS n FROM quotations WHERE status = 'accepted'"))[0].n}`);
} finally {
  await host.stop();
}
