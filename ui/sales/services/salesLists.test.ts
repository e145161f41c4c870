// Each sales list read in SQL windows keeps what its page kept when it read every row and filtered
// them in memory (testing/listOracles.ts): over the same tricky rows (accented capitals, %, _ and
// quotes in names and numbers, a client that no longer exists, dates with a time, equal creation
// times, every status and the derived ones), under each criteria case, the same rows in the same
// order, the same count and the same footer.
import { describe, expect, it } from "vitest";
import { ALL_STATUSES, emptyDocumentFilters, type DocumentFilters } from "../../data/documentFilters";
import type { ListSource } from "../../data/listQuery";
import { listedRows } from "../../data/testing/listedRows";
import { creditNoteListSource, emptyCreditNoteFilters, type CreditNoteFilters } from "./creditNoteList";
import { deliveryNoteListSource } from "./deliveryNoteList";
import { invoiceListSource } from "./invoiceList";
import { listQuotations, quotationsPageLoad } from "./quotationList";
import { salesOrderListSource } from "./salesOrderList";
import {
  listedCreditNotes,
  listedDeliveryNotes,
  listedInvoices,
  listedQuotations,
  listedSalesOrders,
  type Listed,
} from "./testing/listOracles";
import { db, withSalesHost } from "./testing/salesFixture";

withSalesHost();

async function add(table: string, row: Record<string, unknown>): Promise<number> {
  const columns = Object.keys(row);
  const inserted = await db.execute(
    `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    Object.values(row),
  );
  return inserted.lastInsertId;
}

// [societe, nom]; the page shows the company name, else the manager's name.
const CLIENTS: [string, string][] = [
  ["SOCIÉTÉ GÉNÉRALE", ""],
  ["société du Sud", ""],
  ["ÉLAN", ""],
  ["", "élan Ali"],
  ["100% Bio", ""],
  ["Under_score", ""],
  ["L'Olivier", ""],
  ["   ", "Ali Ben"],
  ["ÇA ÖZ", ""],
  ["ISTANBUL", ""],
];
// A document of a client that was deleted.
const MISSING_CLIENT = 9999;
const DAYS = ["2024-03-01", "2024-03-01 15:30:00", "2024-03-02", "2024-03-01T08:00:00", "2024-02-29", "2024-03-10"];
const CREATED = ["2024-03-05 10:00:00", "2024-03-05 10:00:00", "2024-03-04 09:00:00", "2024-03-06 08:00:00", "2024-03-05T11:00:00"];
const AMOUNTS = [10.1, 20.2, 0.1, 1234.567, 0, 99.999, 0.005];
const DOCUMENTS = 14;

// The clients, then for each document its client, day, creation time, amount and number: most
// numbered as the counters number them, some typed with a %, an _ or in lower case.
async function addClients(): Promise<number[]> {
  const ids: number[] = [];
  for (const [societe, nom] of CLIENTS) ids.push(await add("clients", { societe, nom }));
  return [...ids, MISSING_CLIENT];
}

function documentsOf(prefix: string, clients: number[]) {
  return Array.from({ length: DOCUMENTS }, (_, index) => {
    const plain = `${prefix}-${String(index + 1).padStart(5, "0")}`;
    const odd: Record<number, string> = { 3: `${prefix}-1%4`, 4: `${prefix}_05`, 6: plain.toLowerCase() };
    return {
      document_number: odd[index] ?? plain,
      client_id: clients[index % clients.length],
      date: DAYS[index % DAYS.length],
      created_at: CREATED[index % CREATED.length],
      total_amount: AMOUNTS[index % AMOUNTS.length],
    };
  });
}

// Documents of the missing client are written with the foreign keys off, as an older file holds them.
async function addDocuments(table: string, rows: Record<string, unknown>[]): Promise<number[]> {
  await db.execute("PRAGMA foreign_keys = OFF");
  try {
    const ids: number[] = [];
    for (const row of rows) ids.push(await add(table, row));
    return ids;
  } finally {
    await db.execute("PRAGMA foreign_keys = ON");
  }
}

const SEARCHES = ["société", "SOCIÉTÉ", "ÉLAN", "élan", "ça öz", "istanbul", "%", "_", "'", "l'o", "100%", " ali", "ali ", "-0000", "zzz"];
const PERIODS = [
  { from: "2024-03-01", to: "2024-03-01" },
  { from: "2024-03-02", to: "" },
  { from: "", to: "2024-02-29" },
];

function documentCases(numberTexts: string[], statuses: string[]): DocumentFilters[] {
  const empty = emptyDocumentFilters();
  return [
    empty,
    ...[...SEARCHES, ...numberTexts].map((search) => ({ ...empty, search })),
    ...statuses.map((status) => ({ ...empty, status })),
    ...PERIODS.map((period) => ({ ...empty, ...period })),
    ...statuses.map((status) => ({ search: "é", status, from: "2024-03-01", to: "2024-03-02" })),
  ];
}

// The source is read first: what it writes before it reads (the quotations' accepted mark) is its own.
async function expectSameList<R, F>(criteria: unknown, source: ListSource<R, F>, readOracle: () => Promise<Listed<R, F>>) {
  const { count, figures } = await source.summary();
  const rows = await listedRows(source);
  const oracle = await readOracle();
  expect({ criteria, count, figures, rows }).toEqual({ criteria, count: oracle.count, figures: oracle.figures, rows: oracle.rows });
  // The rows that set the columns' widths are among the listed ones.
  for (const widest of await source.widest()) expect(rows).toContainEqual(widest);
}

describe("the sales lists in SQL against their in-memory rules", () => {
  it("quotations: the stored status, ordered ones marked accepted first", async () => {
    const clients = await addClients();
    const statuses = ["draft", "sent", "accepted", "rejected"];
    const ids = await addDocuments(
      "quotations",
      documentsOf("DEV", clients).map((row, index) => ({ ...row, status: statuses[index % statuses.length] })),
    );
    // Ordered: a draft and a sent one (both become accepted), and a rejected one (it stays so).
    for (const quotation of [ids[0], ids[1], ids[3]]) {
      await add("sales_orders", { document_number: `BC-Q${quotation}`, client_id: clients[0], quotation_id: quotation, date: "2024-03-01" });
    }
    for (const filters of documentCases(["dev-0001", "DEV_", "dev-1%"], statuses)) {
      // One page load per case: the mark finds nothing left to do after the first.
      await expectSameList(filters, listQuotations(filters, quotationsPageLoad()), () => listedQuotations(filters, db));
    }
  });

  it("sales orders: the shown status, delivered once a delivery note or an invoice refers to it", async () => {
    const clients = await addClients();
    const stored = ["pending", "confirmed", "cancelled", "pending", "delivered"];
    const ids = await addDocuments(
      "sales_orders",
      documentsOf("BC", clients).map((row, index) => ({ ...row, status: stored[index % stored.length] })),
    );
    // A delivery note on a pending and on a cancelled order, an invoice on a confirmed one.
    for (const order of [ids[0], ids[2], ids[7]]) {
      await add("delivery_notes", { document_number: `BL-O${order}`, client_id: clients[0], sales_order_id: order, date: "2024-03-01" });
    }
    await add("invoices", { document_number: "FC-O1", client_id: clients[0], sales_order_id: ids[1], date: "2024-03-01" });
    // Advances, and payments of other kinds that are not advances.
    for (const [order, amount, type] of [
      [ids[3], 30.5, "avance"],
      [ids[3], 10.25, "avance"],
      [ids[5], 7, "reglement_facture"],
      [ids[6], 0.001, "avance"],
    ] as const) {
      await add("reglements", { client_id: clients[0], amount, date: "2024-03-01", payment_method: "cash", type, sales_order_id: order });
    }
    for (const filters of documentCases(["bc-0001", "BC_", "bc-1%"], ["pending", "confirmed", "delivered", "cancelled"])) {
      await expectSameList(filters, salesOrderListSource(filters), () => listedSalesOrders(filters, db));
    }
  });

  it("delivery notes: invoiced by their own link, by an invoice naming them or by one of their whole order; by warehouse", async () => {
    const clients = await addClients();
    const warehouses = [await add("warehouses", { name: "Dépôt Nord" }), await add("warehouses", { name: "Dépôt Sud" })];
    const orders = [
      await add("sales_orders", { document_number: "BC-W1", client_id: clients[0], date: "2024-03-01" }),
      await add("sales_orders", { document_number: "BC-W2", client_id: clients[0], date: "2024-03-01" }),
    ];
    const ids = await addDocuments(
      "delivery_notes",
      documentsOf("BL", clients).map(({ total_amount: _total, ...row }, index) => ({
        ...row,
        status: index % 4 === 0 ? "pending" : "finalized",
        warehouse_id: index % 3 === 2 ? null : warehouses[index % 2],
        sales_order_id: index >= 8 ? orders[index % 2] : null,
      })),
    );
    const linked = await add("invoices", { document_number: "FC-L1", client_id: clients[0], date: "2024-03-01" });
    await db.execute("UPDATE delivery_notes SET invoice_id = ? WHERE id = ?", [linked, ids[1]]);
    await add("invoices", { document_number: "FC-L2", client_id: clients[0], date: "2024-03-01", delivery_note_id: ids[2] });
    // The first order's invoice bills the whole order; the second's was made from its notes alone.
    await add("invoices", { document_number: "FC-L3", client_id: clients[0], date: "2024-03-01", sales_order_id: orders[0] });
    await add("invoices", { document_number: "FC-L4", client_id: clients[0], date: "2024-03-01", sales_order_id: orders[1], from_delivery_notes: 1 });
    for (const warehouse of ["", String(warehouses[0]), String(warehouses[1])]) {
      for (const filters of documentCases(["bl-0001", "BL_", "bl-1%"], [])) {
        await expectSameList({ filters, warehouse }, deliveryNoteListSource(filters, warehouse), () => listedDeliveryNotes(filters, warehouse, db));
      }
    }
  });

  it("credit notes: the stored status or the one of their amounts, the search over three texts, the client alone", async () => {
    const clients = await addClients();
    const invoices = await addDocuments("invoices", [
      { document_number: "FC-01126", client_id: clients[0], date: "2024-03-01" },
      { document_number: "FC-00007", client_id: clients[1], date: "2024-03-01" },
    ]);
    // [stored status, amount, total, used, refunded]: each derived status, the total from the
    // amount when none, one millime short of the total, more used than the total, a negative use.
    const figures: [string, number, number, number, number][] = [
      ["", 100, 100, 0, 0],
      ["", 100, 100, 40, 0],
      ["", 100, 100, 0, 30],
      ["", 100, 100, 60, 40],
      ["", 100, 100, 50, 50],
      ["", 100, 100, 99.999, 0],
      ["", 50, 0, 10, 0],
      ["", 0, 0, 0, 0],
      ["", 100, 100, 120, 0],
      ["", 100, 100, -5, 20.5],
      ["used", 100, 100, 0, 0],
      ["pending", 10.1, 10.1, 0.1, 0],
      ["", 20.2, 20.2, 0, 20.2],
      ["refunded", 0.005, 0.005, 0, 0.005],
    ];
    await addDocuments(
      "credit_notes",
      documentsOf("FA", clients).map(({ total_amount: _total, ...row }, index) => {
        const [status, amount, total, used, refunded] = figures[index];
        return {
          ...row,
          document_number: index === 0 ? "FA-01126-01" : row.document_number,
          invoice_id: index % 3 === 2 ? null : invoices[index % 2],
          status,
          amount,
          total_amount: total,
          used_amount: used,
          refunded_amount: refunded,
        };
      }),
    );
    const empty = emptyCreditNoteFilters();
    const cases: CreditNoteFilters[] = [
      empty,
      ...[...SEARCHES, "  01126 ", "fc-00007", "01126 soc", "-01 fc", "fa_", "\tSOCIÉTÉ\n"].map((search) => ({ ...empty, search })),
      ...[...SEARCHES, " société", "ALI", "ben  "].map((client) => ({ ...empty, client })),
      ...["available", "partially_used", "used", "partially_refunded", "refunded", "pending", ALL_STATUSES].map((status) => ({ ...empty, status })),
      ...PERIODS.map((period) => ({ ...empty, ...period })),
      { search: "fc", client: "é", status: "partially_used", from: "2024-03-01", to: "2024-03-02" },
    ];
    for (const filters of cases) {
      await expectSameList(filters, creditNoteListSource(filters), () => listedCreditNotes(filters, db));
    }
  });

  it("customer invoices: what is paid by number key, the status from it, only those of a client that exists", async () => {
    const clients = await addClients();
    const stored = ["unpaid", "unpaid", "cancelled", "paid", "partially_paid"];
    const ids = await addDocuments("invoices", [
      ...documentsOf("FC", clients).map((row, index) => ({ ...row, status: stored[index % stored.length] })),
      // Numbers that share the key 42 with FC-00042: one of a client that no longer exists.
      { document_number: "FC-00042", client_id: clients[0], date: "2024-03-01", created_at: CREATED[0], total_amount: 50 },
      { document_number: "fc-42", client_id: clients[1], date: "2024-03-02", created_at: CREATED[0], total_amount: 30 },
      { document_number: "FC-042", client_id: MISSING_CLIENT, date: "2024-03-02", created_at: CREATED[1], total_amount: 10 },
      // Other numbers out of the counter's form: two that share a key between them, one that shares
      // its key with a number the counter gives past 99999, one with another's digits after its
      // second hyphen, two keys of letters, and a minus sign that is no digit.
      ...[
        ["FC-0077", 7],
        ["FC-077", 11],
        ["FC-123456", 12],
        ["FC-0123456", 13],
        ["FC-01202", 14],
        ["FC-00012-02", 15],
        ["FC-ABC", 16],
        ["fc-a b c", 17],
        ["FC--0042", 18],
      ].map(([document_number, total_amount], index) => ({
        document_number,
        client_id: clients[index % clients.length],
        date: "2024-03-03",
        created_at: CREATED[index % CREATED.length],
        total_amount,
      })),
    ]);
    const [fortyTwo, , orphan] = ids.slice(-12, -9);
    const [sevenOdd, , , bigOdd, , secondHyphen, letters, , minus] = ids.slice(-9);
    // [invoice, amount, type, counts]: payments that count, an advance and an unpaid cheque that do not.
    for (const [invoice, amount, type, counts] of [
      [ids[0], 10.1, "reglement_facture", 1],
      [ids[1], 20.2, "reglement_facture", 1],
      [ids[2], 0.05, "reglement_facture", 1],
      [ids[3], 500, "reglement_facture", 1],
      [ids[5], 99.998, "reglement_facture", 1],
      [ids[7], 5, "avance", 1],
      [ids[8], 8, "reglement_facture", 0],
      [fortyTwo, 20, "reglement_facture", 1],
      [orphan, 15.5, "reglement_facture", 1],
      [sevenOdd, 3, "reglement_facture", 1],
      [bigOdd, 4, "reglement_facture", 1],
      [secondHyphen, 6, "reglement_facture", 1],
      [letters, 8, "reglement_facture", 1],
      [minus, 1, "reglement_facture", 1],
    ] as const) {
      await add("reglements", { client_id: clients[0], amount, date: "2024-03-01", payment_method: "cash", type, counts_for_invoice: counts, invoice_id: invoice });
    }
    for (const filters of documentCases(["fc-0001", "FC_", "fc-1%", "42"], ["unpaid", "partially_paid", "paid", "cancelled"])) {
      await expectSameList(filters, invoiceListSource(filters), () => listedInvoices(filters, db));
    }
    // The widest rows hold the longest number, the largest total and the longest client name.
    const all = (await listedInvoices(emptyDocumentFilters(), db)).rows;
    const widest = await invoiceListSource(emptyDocumentFilters()).widest();
    for (const measure of [
      (row: (typeof all)[number]) => row.document_number.length,
      (row: (typeof all)[number]) => Math.abs(row.total_amount),
      (row: (typeof all)[number]) => row.client_name.length,
    ]) {
      expect(Math.max(...widest.map(measure))).toBe(Math.max(...all.map(measure)));
    }
  });
});
