// Where a windowed list's time goes, on the busy shop of BENCH_YEARS years (5 by default;
// bench/support/busyShop.ts): each list source's reads timed through the bridge as the
// page sends them (its summary, its first window, a window in the middle, its last, and the rows
// holding its widest values, for the columns' widths), and a search where the list has one
// (otherwise its summary again), median of BENCH_ROUNDS (5).
// Run: bench/run.sh listWindows
import { rmSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import type { ListSource } from "../ui/data/listQuery";
import { emptyDocumentFilters } from "../ui/data/documentFilters";
import { initDatabase } from "../ui/data/init";
import { listGoodsReceipts } from "../ui/purchasing/services/goodsReceipts";
import { supplierInvoiceListSource } from "../ui/purchasing/services/supplierInvoiceList";
import { listSupplierPurchaseOrders } from "../ui/purchasing/services/supplierPurchaseOrders";
import { creditNoteListSource, emptyCreditNoteFilters } from "../ui/sales/services/creditNoteList";
import { deliveryNoteListSource } from "../ui/sales/services/deliveryNoteList";
import { invoiceListSource } from "../ui/sales/services/invoiceList";
import { listQuotations, quotationsPageLoad } from "../ui/sales/services/quotationList";
import { salesOrderListSource } from "../ui/sales/services/salesOrderList";
import { listExpenses } from "../ui/treasury/expenses/expenses";
import { listInstrumentsByStatus } from "../ui/treasury/instruments/instruments";
import { emptyReglementFilters, reglementListSource } from "../ui/treasury/payments/reglementList";
import { listRecettes } from "../ui/treasury/receipts/recettes";
import { listTreasuryTransfers } from "../ui/treasury/transfers/treasuryTransfers";
import { busyShop } from "./support/busyShop";
import { loadAverage } from "./support/load";
import { median } from "./support/stats";

const years = Number(process.env.BENCH_YEARS ?? 5);
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const WINDOW = 100;
const SUPPLIER_FILTERS = { search: "", status: "" as const, dateFrom: "", dateTo: "" };

type AnySource = ListSource<unknown, unknown>;
const LISTS: [string, (search: string) => AnySource][] = [
  ["Règlements", (search) => reglementListSource({ ...emptyReglementFilters(), search }) as AnySource],
  ["Facture client", (search) => invoiceListSource({ ...emptyDocumentFilters(), search }) as AnySource],
  ["Bon de livraison", (search) => deliveryNoteListSource({ ...emptyDocumentFilters(), search }, "") as AnySource],
  ["Devis", (search) => listQuotations({ ...emptyDocumentFilters(), search }, quotationsPageLoad()) as AnySource],
  ["Bon de commande", (search) => salesOrderListSource({ ...emptyDocumentFilters(), search }) as AnySource],
  ["Facture d'avoir", (search) => creditNoteListSource({ ...emptyCreditNoteFilters(), search }) as AnySource],
  ["Dépenses", () => listExpenses() as AnySource],
  ["Recettes", () => listRecettes() as AnySource],
  ["Mouvements", () => listTreasuryTransfers() as AnySource],
  ["Portefeuille", () => listInstrumentsByStatus("en_portefeuille") as AnySource],
  ["Factures fournisseurs", (search) => supplierInvoiceListSource({ ...SUPPLIER_FILTERS, search }) as AnySource],
  ["Bon de commande fournisseur", (search) => listSupplierPurchaseOrders({ ...SUPPLIER_FILTERS, search }) as AnySource],
  ["Bon de réception", (search) => listGoodsReceipts({ ...SUPPLIER_FILTERS, search }) as AnySource],
];

async function timed(read: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let round = 0; round < rounds; round++) {
    const started = performance.now();
    await read();
    times.push(performance.now() - started);
  }
  return median(times);
}

const ms = (value: number) => `${value.toFixed(1)} ms`;

console.log(`| list | size | rows | summary | first window | middle window | last window | widest rows | summary searching "a" |`);
console.log(`|---|---|---|---|---|---|---|---|---|`);
{
  const shop = await busyShop(years);
  const host = await startHost({ home: shop.home });
  try {
    await initDatabase();
    for (const [name, make] of LISTS) {
      const source = make("");
      const { count } = await source.summary();
      const middle = Math.floor(count / 2 / WINDOW) * WINDOW;
      const last = Math.max(0, Math.floor((count - 1) / WINDOW) * WINDOW);
      const figures = [
        await timed(() => source.summary()),
        await timed(() => source.rows(0, WINDOW)),
        await timed(() => source.rows(middle, WINDOW)),
        await timed(() => source.rows(last, WINDOW)),
        await timed(() => source.widest()),
        await timed(() => make("a").summary()),
      ];
      console.log(`| ${name} | ${years} y | ${count} | ${figures.map(ms).join(" | ")} |`);
    }
  } finally {
    await host.stop();
    rmSync(shop.home, { recursive: true, force: true });
  }
}
console.log(`\nload ${loadAverage()}`);
