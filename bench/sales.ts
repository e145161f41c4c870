// Sales services: creating an invoice of 50 lines from two delivery notes, and listing 10,000
// invoices with their client names, paid amounts (paid index) and statuses, as the invoices page
// loads them, and the details of one invoice of 50 lines and 20 payments. Counts the bridge round trips of each, which must not grow with the row count.
// Run: bench/run.sh sales
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { getDatabase } from "../ui/data/handles";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { createDeliveryNote } from "../ui/sales/services/deliveryNotes";
import { loadInvoiceDetails } from "../ui/sales/services/invoiceChanges";
import { invoiceListSource } from "../ui/sales/services/invoiceList";
import { emptyDocumentFilters } from "../ui/data/documentFilters";
import { listedRows } from "../ui/data/testing/listedRows";
import { createInvoiceFromDeliveryNotes, createManualInvoice, getDeliveryNoteLinesForInvoicing } from "../ui/sales/services/invoicing";
import { median } from "./support/stats";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const RUNS = 5;

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO products (id, name, buy_price, sell_price) SELECT n, 'Article ' || n, 1, 10 FROM seq`, [50]);
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [200]);

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });

  // Invoice of 50 lines from two notes of 25 lines each.
  const lines = (from: number) => Array.from({ length: 25 }, (_, i) => ({ product_id: from + i, quantity: 2, unit_price: 10, tva_rate: 19 }));
  const creation: number[] = [];
  let creationTrips = 0;
  for (let run = 0; run < RUNS; run++) {
    const notes = [await createDeliveryNote(1, lines(1)), await createDeliveryNote(1, lines(26))];
    const offered = await getDeliveryNoteLinesForInvoicing(notes);
    calls = 0;
    const started = performance.now();
    await createInvoiceFromDeliveryNotes(1, notes, offered);
    creation.push(performance.now() - started);
    creationTrips = calls;
  }
  console.log(`invoice of 50 lines from two delivery notes: median ${median(creation).toFixed(1)} ms (goal < 150 ms), ${creationTrips} bridge round trips`);

  // 10,000 invoices with a payment on every other one.
  await getDatabase().execute(
    `${SERIES} INSERT INTO invoices (document_number, client_id, date, total_amount) ` +
      "SELECT 'FC-B' || printf('%06d', n), 1 + n % 200, '2024-01-01', 119 FROM seq",
    [10_000 - RUNS],
  );
  await getDatabase().execute(
    "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) " +
      "SELECT client_id, id, 'reglement_facture', 50, '2024-02-01', 'cash' FROM invoices WHERE id % 2 = 0",
  );
  const listing: number[] = [];
  let listingTrips = 0;
  let listed = 0;
  for (let run = 0; run < RUNS; run++) {
    calls = 0;
    const started = performance.now();
    const shown = await listedRows(invoiceListSource(emptyDocumentFilters()));
    listing.push(performance.now() - started);
    listingTrips = calls;
    listed = shown.length;
  }
  console.log(`listing ${listed} invoices with client names and paid index: median ${median(listing).toFixed(1)} ms (goal < 200 ms), ${listingTrips} bridge round trips`);

  // The details of an invoice of 50 lines and 20 payments, among the 10,000.
  const detailed = await createManualInvoice(
    1,
    Array.from({ length: 50 }, (_, i) => ({ product_id: 1 + i, quantity: 1, unit_price: 10, tva_rate: 19 })),
  );
  await getDatabase().execute(
    `${SERIES} INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) ` +
      "SELECT 1, ?, 'reglement_facture', 1, '2024-02-01', 'cash' FROM seq",
    [20, detailed],
  );
  const details: number[] = [];
  let detailsTrips = 0;
  for (let run = 0; run < RUNS; run++) {
    calls = 0;
    const started = performance.now();
    const loaded = await loadInvoiceDetails(detailed);
    details.push(performance.now() - started);
    detailsTrips = calls;
    if (loaded?.lines.length !== 50 || loaded.payments.length !== 20) throw new Error("details incomplete");
  }
  console.log(`details of an invoice of 50 lines and 20 payments: median ${median(details).toFixed(1)} ms (goal < 100 ms), ${detailsTrips} bridge round trips`);
} finally {
  await host.stop();
}
