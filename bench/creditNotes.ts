// The credit notes page's list over 10,000 credit notes, and the attach dialog's open invoices of a
// client with 2,000 invoices, in browser mode (Node talks to the host over loopback HTTP as the page
// does). Counts the bridge round trips of each, which must not grow with the row count.
// Run: bench/run.sh creditNotes
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { openedList } from "../ui/data/testing/listedRows";
import { creditNoteListSource, emptyCreditNoteFilters } from "../ui/sales/services/creditNoteList";
import { listOpenInvoicesForClient } from "../ui/sales/services/creditNoteRefunds";
import { median } from "./support/stats";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [200]);
  // Client 1 holds 2,000 invoices, every third paid in full and every other one in part.
  await db.execute(
    `${SERIES} INSERT INTO invoices (id, document_number, client_id, date, total_amount)
     SELECT n, 'FC-' || printf('%05d', n), CASE WHEN n <= 2000 THEN 1 ELSE 2 + n % 199 END, '2024-01-01', 119 FROM seq`,
    [10_000],
  );
  await db.execute(
    `INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method)
     SELECT client_id, id, 'reglement_facture', CASE WHEN id % 3 = 0 THEN 119 ELSE 50 END, '2024-02-01', 'cash'
     FROM invoices WHERE id % 3 = 0 OR id % 2 = 0`,
  );
  await db.execute(
    `${SERIES} INSERT INTO credit_notes (document_number, client_id, invoice_id, date, status, amount, subtotal, tva_amount,
       total_amount, used_amount, refunded_amount, flow_suffix_norm, avoir_sequence)
     SELECT 'FA-' || printf('%05d', n) || '-01', CASE WHEN n <= 2000 THEN 1 ELSE 2 + n % 199 END, n, '2024-03-01', 'available',
       59.5, 50, 9.5, 59.5, 0, 0, CAST(n AS TEXT), 1 FROM seq`,
    [10_000],
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const measure = async <T>(run: () => Promise<T>) => {
    const times: number[] = [];
    let result = await run();
    for (let at = 0; at < 5; at++) {
      calls = 0;
      const started = performance.now();
      result = await run();
      times.push(performance.now() - started);
    }
    return { result, time: median(times), trips: calls };
  };

  // What the page reads when it opens: its count and sums, and its first window of rows.
  const list = await measure(() => openedList(creditNoteListSource(emptyCreditNoteFilters())));
  console.log(`credit note list, ${list.result[0].count} rows: median ${list.time.toFixed(1)} ms (goal < 300 ms), ${list.trips} bridge round trip(s)`);
  const open = await measure(() => listOpenInvoicesForClient(1));
  console.log(
    `open invoices of a client with 2000 invoices, ${open.result.length} open: median ${open.time.toFixed(1)} ms (goal < 200 ms), ${open.trips} bridge round trip(s)`,
  );
} finally {
  await host.stop();
}
