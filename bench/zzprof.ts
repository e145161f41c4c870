import { performance } from "node:perf_hooks";
import { buildReportWorkbook } from "/work/wt/exportworker/ui/reports/services/reportWorkbook";
import type { ReportResult } from "/work/wt/exportworker/ui/reports/services/catalogue";
const n = Number(process.env.N ?? 50000);
const result: ReportResult = {
  columns: [
    { key: "client_name", header: "Client", type: "text" },
    { key: "document_number", header: "N° Facture", type: "text" },
    { key: "date", header: "Date", type: "date" },
    { key: "subtotal", header: "Total HT", type: "currency" },
    { key: "tva_amount", header: "Total TVA", type: "currency" },
    { key: "total_amount", header: "Total TTC", type: "currency" },
  ],
  rows: Array.from({ length: n }, (_, i) => ({
    client_name: `Client ${i % 5000} SARL`,
    document_number: `FC-${String(i).padStart(6, "0")}`,
    date: `202${i % 5}-0${1 + (i % 9)}-1${i % 9}`,
    subtotal: Math.round(i * 1.3) / 1000 + 100,
    tva_amount: 19.19,
    total_amount: 119.119 + i,
  })),
};
for (let run = 0; run < Number(process.env.RUNS ?? 3); run++) {
  const t = performance.now();
  const bytes = await buildReportWorkbook("liste_factures", result);
  console.log(`run ${run}: ${(performance.now() - t).toFixed(0)} ms, ${bytes.length} bytes`);
}
