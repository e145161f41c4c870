// The purchase orders and goods receipts lists over 10,000 rows each (with supplier and invoice
// names), and the transformation of 20 receipts of 50 lines into one supplier invoice (prepare,
// then save), in browser mode. Counts the bridge round trips of each step.
// Run: bench/run.sh purchasing
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { GOODS_RECEIPT_INVOICING, prepareInvoiceFromGoodsReceipts } from "../ui/purchasing/services/goodsReceiptInvoicing";
import { listGoodsReceipts } from "../ui/purchasing/services/goodsReceipts";
import { computeSupplierDocumentTotals } from "../ui/purchasing/services/supplierDocumentLines";
import { createSupplierInvoice, deleteSupplierInvoice } from "../ui/purchasing/services/supplierInvoices";
import { listSupplierPurchaseOrders } from "../ui/purchasing/services/supplierPurchaseOrders";

const COUNT = Number(process.env.BENCH_PURCHASING ?? 10_000);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) INSERT INTO fournisseurs (societe) SELECT 'Fournisseur ' || i FROM n");
  await db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO products (name, buy_price, sell_price) SELECT 'Article ' || i, 1, 2 FROM n");
  const header = (table: string, extra: string) =>
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
     INSERT INTO ${table} (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount${extra ? ", " + extra.split("|")[0] : ""})
     SELECT 'REF-' || i, 1 + i % 50, date('2024-01-01', '+' || (i % 700) || ' days'), 100, 0.19, 19, 119${extra ? ", " + extra.split("|")[1] : ""} FROM n`;
  await db.execute(header("supplier_purchase_orders", ""), [COUNT]);
  await db.execute(header("supplier_invoices", ""), [100]);
  await db.execute(header("goods_receipts", "invoice_status, supplier_invoice_id|CASE WHEN i > 20 AND i % 3 = 0 THEN 'transforme' ELSE 'non_transforme' END, CASE WHEN i > 20 AND i % 3 = 0 THEN 1 + i % 100 END"), [COUNT]);
  // The first 20 receipts, all of supplier 1 for the transformation, each with 50 lines.
  await db.execute("UPDATE goods_receipts SET fournisseur_id = 1 WHERE id <= 20");
  await db.execute(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
     INSERT INTO goods_receipt_items (goods_receipt_id, product_id, quantity, unit_price, tva_rate, total, remise)
     SELECT 1 + i / 50, 1 + i % 100, 1, 2, 19, 2, 0 FROM n`,
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  for (const [label, list] of [
    ["purchase orders", listSupplierPurchaseOrders],
    ["goods receipts", listGoodsReceipts],
  ] as const) {
    const times: number[] = [];
    let rows = await list();
    for (let run = 0; run < 5; run++) {
      calls = 0;
      const started = performance.now();
      rows = await list();
      times.push(performance.now() - started);
    }
    console.log(`${label} list, ${rows.length} rows: median ${median(times).toFixed(1)} ms (goal < 300 ms), ${calls} bridge round trip(s)`);
  }

  const ids = Array.from({ length: 20 }, (_, i) => i + 1);
  const times: number[] = [];
  let prepareCalls = 0;
  let saveCalls = 0;
  for (let run = 0; run < 3; run++) {
    const started = performance.now();
    calls = 0;
    const prefill = await prepareInvoiceFromGoodsReceipts(ids);
    prepareCalls = calls;
    calls = 0;
    const invoiceId = await createSupplierInvoice(
      {
        document_number: "FAC-BENCH",
        fournisseur_id: prefill.fournisseur_id,
        date: "2024-06-01",
        ...computeSupplierDocumentTotals(prefill.items),
        notes: prefill.notes,
        lines: prefill.items,
        applyStockMovements: false,
        goods_receipt_ids: prefill.goods_receipt_ids,
      },
      GOODS_RECEIPT_INVOICING,
    );
    saveCalls = calls;
    times.push(performance.now() - started);
    await deleteSupplierInvoice(invoiceId);
  }
  console.log(
    `transformation of 20 receipts of 50 lines: median ${median(times).toFixed(0)} ms (goal < 500 ms), ` +
      `prepare ${prepareCalls} round trip(s), save ${saveCalls} round trip(s)`,
  );
} finally {
  await host.stop();
}
