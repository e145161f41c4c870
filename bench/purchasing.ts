// The suppliers and supplier invoices lists over 10,000 rows each, and a 200-line supplier invoice
// opened for edit, in browser mode (Node talks to the host over loopback HTTP as the page does).
// Counts the bridge round trips of each read.
// Run: bench/run.sh purchasing
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { getConsumablesDatabase } from "../ui/data/handles";
import { setTransport } from "../ui/host/invoke";
import { listSupplierForms } from "../ui/purchasing/services/suppliers";
import { listSupplierInvoiceRows } from "../ui/purchasing/services/supplierInvoiceList";
import { getSupplierInvoiceForEdit } from "../ui/purchasing/services/supplierInvoices";

const COUNT = Number(process.env.BENCH_PURCHASING ?? 10_000);
const LINES = 200;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const host = await startHost();
try {
  const db = await initDatabase();
  const cdb = getConsumablesDatabase();
  const series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)";
  await db.execute(
    `${series} INSERT INTO fournisseurs (societe, address, portable, type_identifiant, identifiant)
     SELECT 'Fournisseur ' || i, 'Rue ' || i, '71' || i, '1', printf('%07dA', i) FROM n`,
    [COUNT],
  );
  await db.execute(
    `${series} INSERT INTO supplier_invoices (document_number, fournisseur_id, date, subtotal, tva_amount, total_amount, paid_amount)
     SELECT 'FAC-' || i, 1 + (i % 500), date('2024-01-01', '+' || (i % 700) || ' days'), 100, 19, 119, (i % 3) * 50 FROM n`,
    [COUNT],
  );
  await db.execute(`${series} INSERT INTO products (id, name, buy_price, sell_price) SELECT i, 'Produit ' || i, 1, 2 FROM n`, [LINES]);
  await cdb.execute(`${series} INSERT INTO consumable_articles (id, name, buy_price) SELECT 1000 + i, 'Consommable ' || i, 1 FROM n`, [
    LINES / 2,
  ]);
  const { lastInsertId: invoice } = await db.execute(
    "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, total_amount) VALUES ('FAC-BIG', 1, '2024-05-10', 1000)",
  );
  await db.execute(
    `${series} INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, tva_rate, total)
     SELECT ?, CASE WHEN i % 2 THEN i ELSE 1000 + i / 2 END, 1, 5, 19, 5 FROM n`,
    [LINES, invoice],
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const measure = async (label: string, goal: number, read: () => Promise<{ length: number } | unknown>) => {
    const times: number[] = [];
    let size = 0;
    await read();
    for (let run = 0; run < 5; run++) {
      calls = 0;
      const started = performance.now();
      const answer = await read();
      times.push(performance.now() - started);
      size = Array.isArray(answer) ? answer.length : ((answer as { items?: unknown[] }).items?.length ?? 0);
    }
    console.log(`${label}, ${size} rows: median ${median(times).toFixed(1)} ms (goal < ${goal} ms), ${calls} bridge round trip(s)`);
  };
  await measure("suppliers list", 300, () => listSupplierForms());
  await measure("supplier invoices list", 300, () => listSupplierInvoiceRows());
  await measure("supplier invoice opened for edit", 150, () => getSupplierInvoiceForEdit(invoice));
} finally {
  await host.stop();
}
