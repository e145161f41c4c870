// Reports: every list over 10,000 invoices and 20,000 payments (and their advances and
// allocations), the client balances, the delivery notes not invoiced over 5,000 notes of 5 lines,
// and a workbook of 10,000 rows. Counts the bridge round trips of each, which must not grow with
// the row count. Run: bench/run.sh reports
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import type { ReportKind, ReportResult } from "../ui/reports/services/catalogue";
import { getReport } from "../ui/reports/services/getReport";
import { buildReportWorkbook } from "../ui/reports/services/reportWorkbook";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const RUNS = 5;
const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO products (id, name, buy_price, sell_price) SELECT n, 'Article ' || n, 1, 10 FROM seq`, [50]);
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [500]);
  await db.execute(
    `${SERIES} INSERT INTO sales_orders (id, document_number, client_id, date, status, total_amount)
     SELECT n, 'BC-' || printf('%05d', n), 1 + n % 500, date('2024-01-01', '+' || (n % 365) || ' days'), 'confirmed', 0 FROM seq`,
    [2_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total, tva_rate, remise)
     SELECT 1 + n % 2000, 1 + n % 50, 2, 10, 20, 19, 0 FROM seq`,
    [10_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO invoices (id, document_number, client_id, date, status, subtotal, tva_amount, total_amount, paid_amount)
     SELECT n, 'FC-' || printf('%06d', n), 1 + n % 500, date('2024-01-01', '+' || (n % 365) || ' days'),
            CASE WHEN n % 2 = 0 THEN 'paid' ELSE 'partially_paid' END, 100, 19, 120, CASE WHEN n % 2 = 0 THEN 120 ELSE 60 END FROM seq`,
    [10_000],
  );
  // Two payments for each invoice: 20,000 in all, a cheque on every tenth.
  await db.execute(
    `${SERIES} INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method, reference)
     SELECT 1 + ((n + 1) / 2) % 500, (n + 1) / 2, 'reglement_facture', CASE WHEN ((n + 1) / 2) % 2 = 0 THEN 60 ELSE 30 END,
            date('2024-01-02', '+' || (n % 365) || ' days'), CASE WHEN n % 10 = 0 THEN 'check' ELSE 'cash' END, 'R' || n FROM seq`,
    [20_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO reglements (client_id, sales_order_id, type, amount, amount_applied, date, payment_method, destination)
     SELECT 1 + n % 500, 1 + n % 2000, 'avance', 100, CASE WHEN n % 3 = 0 THEN 100 ELSE 40 END,
            date('2024-01-01', '+' || (n % 365) || ' days'), 'cash', 'caisse' FROM seq`,
    [2_000],
  );
  await db.execute(
    `INSERT INTO avance_allocations (avance_reglement_id, invoice_id, client_id, amount, date)
     SELECT id, 1 + id % 10000, client_id, amount_applied, date FROM reglements WHERE type = 'avance'`,
  );
  await db.execute(
    `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
     SELECT id, 'check', reference, 'Client', amount, date, date, CASE WHEN id % 7 = 0 THEN 'impaye' ELSE 'en_portefeuille' END
     FROM reglements WHERE payment_method = 'check'`,
  );
  await db.execute(
    `${SERIES} INSERT INTO delivery_notes (id, document_number, client_id, sales_order_id, date, status)
     SELECT n, 'BL-' || printf('%05d', n), 1 + n % 500, CASE WHEN n % 4 = 0 THEN 1 + n % 2000 END,
            date('2024-01-01', '+' || (n % 365) || ' days'), 'delivered' FROM seq`,
    [5_000],
  );
  await db.execute(
    `${SERIES} INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity, unit_price, tva_rate, remise)
     SELECT 1 + (n - 1) / 5, 1 + n % 50, 1, CASE WHEN n % 3 = 0 THEN NULL ELSE 10 END, CASE WHEN n % 2 = 0 THEN NULL ELSE 19 END, 0 FROM seq`,
    [25_000],
  );

  await db.execute("UPDATE invoices SET delivery_note_id = id WHERE id <= 5000 AND id % 3 = 0");

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      const started = performance.now();
      return host.transport.send(cmd, args).finally(() => {
        if (process.env.BENCH_TRACE) console.log(`  ${cmd} ${(performance.now() - started).toFixed(1)} ms`);
      });
    },
  });

  const goals: [ReportKind, number][] = [
    ["factures_payees", 300],
    ["factures_impayees", 300],
    ["avances_apurees", 300],
    ["avances_non_apurees", 300],
    ["impayes", 300],
    ["liste_factures", 300],
    ["liste_avances", 300],
    ["liste_bl", 300],
    ["liste_bc", 300],
    ["bl_factures", 300],
    ["bl_non_factures", 300],
    ["solde_clients", 500],
    ["fiche_client", 300],
  ];
  let largest: ReportResult = { columns: [], rows: [] };
  for (const [kind, goal] of goals) {
    const times: number[] = [];
    let trips = 0;
    let result: ReportResult = { columns: [], rows: [] };
    for (let run = 0; run < RUNS; run++) {
      calls = 0;
      const started = performance.now();
      result = await getReport(kind, { clientId: 1 });
      times.push(performance.now() - started);
      trips = calls;
    }
    if (kind === "liste_factures") largest = result;
    console.log(`${kind}: ${result.rows.length} rows, median ${median(times).toFixed(1)} ms (goal < ${goal} ms), ${trips} bridge round trips`);
  }

  const writing: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const started = performance.now();
    await buildReportWorkbook("liste_factures", largest);
    writing.push(performance.now() - started);
  }
  console.log(`workbook of ${largest.rows.length} rows: median ${median(writing).toFixed(1)} ms (goal < 2000 ms)`);
} finally {
  await host.stop();
}
