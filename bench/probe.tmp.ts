import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { busyShop } from "./support/busyShop";
const shop = await busyShop(Number(process.env.Y ?? 1));
const host = await startHost({ home: shop.home });
const db = await initDatabase();
const q = process.argv.slice(2);
const sqls: Record<string, string> = {
  count: "SELECT COUNT(*) FROM invoices",
  keyAll: "SELECT COUNT(document_number_key(document_number)) FROM invoices",
  lowerAll: "SELECT COUNT(text_lower(document_number)) FROM invoices",
  paidByInvoice: "SELECT COUNT(*) FROM (SELECT r.invoice_id, SUM(r.amount) FROM reglements r WHERE r.invoice_id IS NOT NULL AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance' GROUP BY r.invoice_id)",
  paidByKey: "WITH ip AS (SELECT r.invoice_id, SUM(r.amount) AS paid FROM reglements r WHERE r.invoice_id IS NOT NULL AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance' GROUP BY r.invoice_id) SELECT COUNT(*) FROM (SELECT document_number_key(f.document_number) k, SUM(p.paid) FROM invoices f JOIN ip p ON p.invoice_id = f.id GROUP BY k)",
  join: "WITH ip AS (SELECT r.invoice_id, SUM(r.amount) AS paid FROM reglements r WHERE r.invoice_id IS NOT NULL AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance' GROUP BY r.invoice_id), pk AS (SELECT document_number_key(f.document_number) k, SUM(p.paid) AS paid FROM invoices f JOIN ip p ON p.invoice_id = f.id GROUP BY k) SELECT COUNT(*), SUM(pk.paid) FROM invoices f JOIN clients c ON c.id = f.client_id LEFT JOIN pk ON pk.k = document_number_key(f.document_number)",
  keyedJoin: "WITH keyed AS MATERIALIZED (SELECT id, document_number_key(document_number) AS k FROM invoices), ip AS (SELECT r.invoice_id, SUM(r.amount) AS paid FROM reglements r WHERE r.invoice_id IS NOT NULL AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance' GROUP BY r.invoice_id), pk AS (SELECT keyed.k, SUM(ip.paid) AS paid FROM ip JOIN keyed ON keyed.id = ip.invoice_id GROUP BY keyed.k), po AS (SELECT keyed.id, pk.paid FROM keyed JOIN pk ON pk.k = keyed.k) SELECT COUNT(*), SUM(po.paid) FROM invoices f JOIN clients c ON c.id = f.client_id LEFT JOIN po ON po.id = f.id",
  ownOnly: "WITH ip AS (SELECT r.invoice_id, SUM(r.amount) AS paid FROM reglements r WHERE r.invoice_id IS NOT NULL AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance' GROUP BY r.invoice_id) SELECT COUNT(*), SUM(ip.paid), SUM(f.total_amount) FROM invoices f JOIN clients c ON c.id = f.client_id LEFT JOIN ip ON ip.invoice_id = f.id",
  correlated: "SELECT COUNT(*), SUM((SELECT SUM(r.amount) FROM reglements r WHERE r.invoice_id = f.id AND COALESCE(r.counts_for_invoice,1)=1 AND r.type != 'avance')), SUM(f.total_amount) FROM invoices f JOIN clients c ON c.id = f.client_id",
  dupKeys: "SELECT COUNT(*) FROM (SELECT document_number_key(document_number) k FROM invoices GROUP BY k HAVING COUNT(*) > 1)",
  window: "SELECT f.id FROM invoices f JOIN clients c ON c.id = f.client_id ORDER BY f.created_at DESC, f.id DESC LIMIT 100 OFFSET 5000",
};
for (const name of q.length ? q : Object.keys(sqls)) {
  const times = [];
  for (let i = 0; i < 3; i++) { const t = performance.now(); await db.select(sqls[name]); times.push(performance.now() - t); }
  const plan = await db.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${sqls[name]}`);
  console.log(name, times.map((t) => t.toFixed(1)).join(" "), "|", plan.map((p) => p.detail).join("; "));
}
await host.stop();
