// The purchasing lists over 10,000 rows each (suppliers, supplier invoices, purchase orders and
// goods receipts, the last two with supplier and invoice names), a 200-line supplier invoice opened
// for edit, and the transformation of 20 receipts of 50 lines into one supplier invoice (prepare,
// then save), in browser mode (Node talks to the host over loopback HTTP as the page does). Counts
// the bridge round trips of each step.
// Run: bench/run.sh purchasing
import { openedList } from "../ui/data/testing/listedRows";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { getConsumablesDatabase } from "../ui/data/handles";
import { setTransport } from "../ui/host/invoke";
import { GOODS_RECEIPT_INVOICING, prepareInvoiceFromGoodsReceipts } from "../ui/purchasing/services/goodsReceiptInvoicing";
import { listGoodsReceipts } from "../ui/purchasing/services/goodsReceipts";
import { computeSupplierDocumentTotals } from "../ui/purchasing/services/supplierDocumentLines";
import { listSupplierForms } from "../ui/purchasing/services/suppliers";
import { supplierInvoiceListSource } from "../ui/purchasing/services/supplierInvoiceList";
import { createSupplierInvoice, deleteSupplierInvoice, getSupplierInvoiceForEdit } from "../ui/purchasing/services/supplierInvoices";
import { listSupplierPurchaseOrders } from "../ui/purchasing/services/supplierPurchaseOrders";
import { median } from "./support/stats";

const COUNT = Number(process.env.BENCH_PURCHASING ?? 10_000);
const LINES = 200;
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
  // Orders and receipts of 50 suppliers; every third receipt past the 20th transformed into one of
  // the first 100 invoices.
  const header = (table: string, columns: string, values: string) =>
    `${series} INSERT INTO ${table} (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount${columns})
     SELECT 'REF-' || i, 1 + i % 50, date('2024-01-01', '+' || (i % 700) || ' days'), 100, 0.19, 19, 119${values} FROM n`;
  await db.execute(header("supplier_purchase_orders", "", ""), [COUNT]);
  await db.execute(
    header(
      "goods_receipts",
      ", invoice_status, supplier_invoice_id",
      ", CASE WHEN i > 20 AND i % 3 = 0 THEN 'transforme' ELSE 'non_transforme' END, CASE WHEN i > 20 AND i % 3 = 0 THEN 1 + i % 100 END",
    ),
    [COUNT],
  );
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
  await measure("supplier invoices list", 300, () => openedList(supplierInvoiceListSource({ search: "", status: "", dateFrom: "", dateTo: "" })));
  await measure("supplier invoice opened for edit", 150, () => getSupplierInvoiceForEdit(invoice));
  await measure("purchase orders list", 300, () => openedList(listSupplierPurchaseOrders({ search: "", status: "", dateFrom: "", dateTo: "" })));
  await measure("goods receipts list", 300, () => openedList(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" })));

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
