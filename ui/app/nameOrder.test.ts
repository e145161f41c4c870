// Every list ordered by name follows French alphabetical order ("abc", "École", "Librairie"), not
// SQLite's byte order (capitals first, accented initials last) nor the order of entry, on the real
// host.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import type { Database } from "../data/database";
import { getConsumablesDatabase } from "../data/handles";
import { initDatabase } from "../data/init";
import { listConsumableArticles } from "../articles/services/consumables";
import { listOpenOrderedStock } from "../articles/services/orderedStock";
import { listPickerArticles } from "../articles/services/pickerArticles";
import { listStockableProducts } from "../articles/services/stockArticles";
import { listActiveClients } from "../clients/services/clients";
import { listBankAccountBalances } from "../treasury/cash/balances";
import { listBankAccounts } from "../treasury/cash/bankAccounts";
import { listExpenseLabelChoices, listExpenseLabels } from "../treasury/expenses/expenseLabels";
import { listSalesOrderLinesByArticle } from "../sales/services/salesOrders";
import { listActiveSuppliers } from "../purchasing/services/suppliers";
import { listEmployees } from "../staff/services/employees";
import { getDailyPresence, getMonthlyPresenceSummary } from "../staff/services/presence";
import { listReportEmployees } from "../reports/services/inventoryPayrollReports";
import { listReportClients } from "../reports/services/ledgerReports";

// Entered in this order, which is neither the byte order (Librairie, abc, École) nor the French one.
const ENTERED = ["Librairie", "École", "abc"];
const FRENCH = ["abc", "École", "Librairie"];

let host: TestHost;
let db: Database;
let orderId: number;
let bankAccountIds: number[];

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
  const cdb = getConsumablesDatabase();
  const productIds: number[] = [];
  for (const [index, name] of ENTERED.entries()) {
    await db.execute("INSERT INTO clients (societe, nom) VALUES (?, ?)", [name, "Gérant"]);
    await db.execute("INSERT INTO fournisseurs (societe) VALUES (?)", [name]);
    await db.execute("INSERT INTO employees (first_name, last_name, cin, hire_date) VALUES ('Sami', ?, ?, '2025-01-01')", [
      name,
      `0000000${index}`,
    ]);
    await db.execute(
      "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type) VALUES (?, 'BIAT', ?, 'X', 'associe')",
      [name, String(index)],
    );
    await db.execute("INSERT INTO depense_libelles (label, last_used_at) VALUES (?, '2025-03-01 10:00:00')", [name]);
    const product = await db.execute("INSERT INTO products (id, name, buy_price, sell_price) VALUES (?, ?, 1, 2)", [
      100 + index,
      name,
    ]);
    productIds.push(product.lastInsertId);
    await cdb.execute("INSERT INTO consumable_articles (id, name, buy_price) VALUES (?, ?, 1)", [200 + index, name]);
  }
  const [client] = await db.select<{ id: number }>("SELECT id FROM clients LIMIT 1");
  orderId = (
    await db.execute("INSERT INTO sales_orders (document_number, client_id, date, status) VALUES ('BC1', ?, '2025-03-01', 'confirmed')", [
      client.id,
    ])
  ).lastInsertId;
  for (const productId of productIds) {
    await db.execute("INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total) VALUES (?, ?, 1, 2, 2)", [
      orderId,
      productId,
    ]);
  }
  bankAccountIds = (await db.select<{ id: number }>("SELECT id FROM bank_accounts ORDER BY id")).map((row) => row.id);
});

afterAll(() => host.stop());

const names = <T>(rows: T[], name: (row: T) => string) => rows.map(name);

it.each<[string, () => Promise<string[]>]>([
  ["active clients", async () => names(await listActiveClients(), (row) => row.societe)],
  ["report clients", async () => names(await listReportClients(), (row) => row.name.replace(" (Gérant)", ""))],
  ["active suppliers", async () => names(await listActiveSuppliers(), (row) => String(row.societe))],
  ["employees", async () => names(await listEmployees(), (row) => row.last_name)],
  ["daily presence", async () => names(await getDailyPresence("2025-03-01"), (row) => row.last_name)],
  ["monthly presence", async () => names(await getMonthlyPresenceSummary("2025-03"), (row) => row.last_name)],
  ["report employees", async () => names(await listReportEmployees(), (row) => row.name.replace("Sami ", ""))],
  ["bank accounts", async () => names(await listBankAccounts(), (row) => row.account_name)],
  ["expense labels", async () => names(await listExpenseLabels(), (row) => row.label)],
  ["expense label choices", async () => listExpenseLabelChoices()],
  ["picker articles of a sale", async () => names(await listPickerArticles({ forSaleDocuments: true }), (row) => row.name)],
  ["stockable products", async () => names(await listStockableProducts(), (row) => row.name)],
  ["consumables", async () => names(await listConsumableArticles(), (row) => row.name)],
  ["an order's lines by article", async () => names(await listSalesOrderLinesByArticle(orderId), (row) => row.product_name)],
  ["ordered stock of one order", async () => names(await listOpenOrderedStock(), (row) => row.product_name)],
])("lists %s in French order", async (_list, read) => {
  expect(await read()).toEqual(FRENCH);
});

it("gives the account balances in the accounts' order", async () => {
  const [librairie, ecole, abc] = bankAccountIds;
  expect((await listBankAccountBalances()).map((row) => row.id)).toEqual([abc, ecole, librairie]);
});
