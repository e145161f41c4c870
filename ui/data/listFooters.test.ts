// Every list footer that sums amounts is the sum of what its rows show, to the millime, and every
// status a list filters by in SQL is the status its rows show: over amounts stored as another
// program may store them, on half millimes and beyond, where rounding the stored value (the page's
// rule) and rounding its product by 1000 (SQL's ROUND(x * 1000)) part ways.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { listQuotations, quotationsPageLoad } from "../sales/services/quotationList";
import { salesOrderListSource } from "../sales/services/salesOrderList";
import { invoiceListSource } from "../sales/services/invoiceList";
import { creditNoteListSource, emptyCreditNoteFilters } from "../sales/services/creditNoteList";
import { supplierInvoiceListSource, type SupplierInvoiceFilters } from "../purchasing/services/supplierInvoiceList";
import { supplierInvoiceBalance } from "../treasury/expenses/supplierInvoiceRest";
import { listExpenses } from "../treasury/expenses/expenses";
import { listRecettes } from "../treasury/receipts/recettes";
import { listInstrumentHistory } from "../treasury/instruments/instruments";
import { emptyReglementFilters, reglementListSource } from "../treasury/payments/reglementList";
import { emptyDocumentFilters } from "./documentFilters";
import { getDatabase } from "./handles";
import { initDatabase } from "./init";
import type { ListSource } from "./listQuery";
import { amountLeft, toMillimes } from "./money";
import { listedRows } from "./testing/listedRows";

// Half millimes whose binary value lies below the half while their product by 1000 is the half
// itself (1.0005 is shown 1.000, ROUND(1.0005 * 1000) is 1001), and amounts on which both rules
// agree (2.0005 lies above the half; 0.0625 is an exact half; 0.1 + 0.2 lies beside 0.3).
const STORED = [1.0005, 1189.9995, 12.3455, 99.9995, 1.0045, 19.0005, 0.0045, 1234567.8915, 2.0005, 0.0625, 0.1 + 0.2, 7.12345, 250];

// [total, paid]: 1190.000 with 1189.9995 paid is shown 1189.999 paid, 0.001 left; 1189.9995 with
// 1189.999 paid is shown fully paid; 1.0045 (shown 1.004) with 0.001 paid leaves 1.003.
const INVOICED: [number, number][] = [
  [1190, 1189.9995],
  [1189.9995, 1189.999],
  [1.0045, 0.001],
  [12.3455, 0],
  [99.9995, 99.9995],
  [1.0005, 1.0005],
  [19.0005, 19],
  [0.0045, 0.0045],
  [1234567.8915, 0.5],
  [2.0005, 3],
  [0, 0],
];

// [total, used, refunded]: 1.0045 (shown 1.004) with 1.003 used is shown used up to the millime.
const CREDITED: [number, number, number][] = [
  [1.0045, 1.003, 0],
  [1189.9995, 0, 1189.999],
  [12.3455, 2.0005, 1.0005],
  [99.9995, 0, 0],
  [1.0005, 0.0005, 0.0045],
  [19.0005, 19.0005, 0],
  [7.12345, 1.0045, 1.0045],
];

let host: TestHost;
beforeAll(async () => {
  host = await startHost();
  await initDatabase();
});
afterAll(async () => host.stop());

// Rows written as another program writes them: straight through SQL, the amounts as they are.
async function add(table: string, row: Record<string, unknown>): Promise<number> {
  const columns = Object.keys(row);
  const inserted = await getDatabase().execute(
    `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    Object.values(row),
  );
  return inserted.lastInsertId;
}

type Shown<R> = Record<string, (row: R) => unknown>;

// Each figure of the footer, in millimes, against the sum of the amounts the rows show for it.
async function expectFooterOfRows<R, F>(source: ListSource<R, F>, shown: Shown<R>, counted: (row: R) => boolean = () => true) {
  const { figures } = await source.summary();
  const rows = (await listedRows(source)).filter(counted);
  const footer = Object.fromEntries(Object.keys(shown).map((key) => [key, toMillimes((figures as Record<string, unknown>)[key])]));
  const summed = Object.fromEntries(Object.entries(shown).map(([key, of]) => [key, rows.reduce((sum, row) => sum + toMillimes(of(row)), 0)]));
  expect.soft(footer).toEqual(summed);
}

// Under each status filter, exactly the rows that show that status.
async function expectStatusFilterOfRows<R extends { id: number }>(all: R[], statusOf: (row: R) => string, filtered: (status: string) => ListSource<R, unknown>) {
  const statuses = [...new Set(all.map(statusOf))];
  expect(statuses.length).toBeGreaterThan(1);
  for (const status of statuses) {
    const listed = (await listedRows(filtered(status))).map((row) => row.id);
    expect.soft({ status, listed }).toEqual({ status, listed: all.filter((row) => statusOf(row) === status).map((row) => row.id) });
  }
}

describe("list footers over amounts stored beyond three decimals", () => {
  let client: number;
  beforeAll(async () => {
    client = await add("clients", { societe: "Client", nom: "" });
  });

  it("quotations and sales orders: the total", async () => {
    for (const [index, total_amount] of STORED.entries()) {
      await add("quotations", { document_number: `DEV-F${index}`, client_id: client, date: "2024-03-01", total_amount });
      await add("sales_orders", { document_number: `BC-F${index}`, client_id: client, date: "2024-03-01", total_amount });
    }
    const total = { total: (row: { total_amount: unknown }) => row.total_amount };
    await expectFooterOfRows(listQuotations(emptyDocumentFilters(), quotationsPageLoad()), total);
    await expectFooterOfRows(salesOrderListSource(emptyDocumentFilters()), total);
  });

  it("customer invoices: total, paid and rest; the status filter, and paid exactly when nothing is left", async () => {
    for (const [index, [total_amount, paid]] of INVOICED.entries()) {
      const invoice = await add("invoices", { document_number: `FC-F${index}`, client_id: client, date: "2024-03-01", total_amount });
      if (paid > 0) await add("reglements", { client_id: client, invoice_id: invoice, amount: paid, date: "2024-03-01", payment_method: "cash" });
    }
    const source = (status = emptyDocumentFilters().status) => invoiceListSource({ ...emptyDocumentFilters(), status });
    const rest = (row: { total_amount: number; paid_amount: number }) => amountLeft(row.total_amount, row.paid_amount);
    await expectFooterOfRows(source(), { total: (row) => row.total_amount, paid: (row) => row.paid_amount, rest });
    const rows = await listedRows(source());
    await expectStatusFilterOfRows(rows, (row) => row.status, source);
    expect.soft(rows.filter((row) => (row.status === "paid") !== toMillimes(rest(row)) <= 0)).toEqual([]);
  });

  it("credit notes: total, used, refunded and available; the status filter", async () => {
    const invoice = await add("invoices", { document_number: "FC-AV", client_id: client, date: "2024-03-01" });
    for (const [index, [total, used_amount, refunded_amount]] of CREDITED.entries()) {
      await add("credit_notes", {
        document_number: `FA-AV-${index}`,
        client_id: client,
        invoice_id: invoice,
        date: "2024-03-01",
        status: "",
        amount: total,
        total_amount: total,
        used_amount,
        refunded_amount,
      });
    }
    const source = (status = emptyCreditNoteFilters().status) => creditNoteListSource({ ...emptyCreditNoteFilters(), status });
    await expectFooterOfRows(source(), {
      total: (row) => row.total_amount,
      used: (row) => row.used_amount,
      refunded: (row) => row.refunded_amount,
      available: (row) => row.available_amount,
    });
    await expectStatusFilterOfRows(await listedRows(source()), (row) => row.status, source);
  });

  it("expenses, receipts, the instruments' history and the payments received: the total", async () => {
    for (const amount of STORED) {
      await add("depenses", { date: "2024-03-01", compte: "caisse", libelle: "Achat", montant_ttc: amount, type_reglement: "cash" });
      await add("recettes", { date: "2024-03-01", libelle: "Vente", montant: amount, payment_method: "cash" });
      await add("portefeuille_items", { type: "check", reference: "CH", client_name: "Client", amount, payment_date: "2024-03-01", due_date: "2024-03-01" });
      await add("reglements", { client_id: client, amount, date: "2024-03-01", payment_method: "cash", type: "avance" });
    }
    await expectFooterOfRows(listExpenses(), { total: (row) => row.montant_ttc });
    await expectFooterOfRows(listRecettes(), { total: (row) => row.montant });
    await expectFooterOfRows(listInstrumentHistory(), { total: (row) => row.amount });
    await expectFooterOfRows(reglementListSource(emptyReglementFilters()), { total: (row) => row.amount }, (row) => row.received);
  });

  it("supplier invoices: total, paid and rest; the status filter, and paid exactly when nothing is left", async () => {
    const supplier = await add("fournisseurs", { societe: "Fournisseur" });
    for (const [index, [total_amount, paid_amount]] of INVOICED.entries()) {
      await add("supplier_invoices", { document_number: `FF-${index}`, fournisseur_id: supplier, date: "2024-03-01", total_amount, paid_amount });
    }
    const filters: SupplierInvoiceFilters = { search: "", status: "", dateFrom: "", dateTo: "" };
    const source = (status: SupplierInvoiceFilters["status"] = "") => supplierInvoiceListSource({ ...filters, status });
    await expectFooterOfRows(source(), { total: (row) => row.total_amount, paid: (row) => row.paid_amount, rest: supplierInvoiceBalance });
    const rows = await listedRows(source());
    await expectStatusFilterOfRows(rows, (row) => row.display_status, (status) => source(status as SupplierInvoiceFilters["status"]));
    expect.soft(rows.filter((row) => (row.display_status === "paid") !== toMillimes(supplierInvoiceBalance(row)) <= 0)).toEqual([]);
    // 1190.000 with 1189.9995 paid: 1189.999 is paid and 0.001 is left.
    const [partly] = rows.filter((row) => row.total_amount === 1190);
    expect([partly.display_status, supplierInvoiceBalance(partly)]).toEqual(["partially_paid", 0.001]);
  });
});
