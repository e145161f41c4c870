import { afterAll, beforeAll, beforeEach, expect, it } from "vitest";
import { listOpenOrderedStock, orderedStockSource } from "./orderedStock";
import { resetCatalogueData } from "./testing/catalogueFixture";
import { addProduct, startStockHost, type StockTestEnv } from "./testing/stockFixture";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetCatalogueData(env));

async function addOrder(
  number: string,
  client: { societe: string; nom: string },
  date: string,
  status: string,
  lines: [number, number][],
): Promise<number> {
  const c = await env.db.execute("INSERT INTO clients (societe, nom) VALUES (?, ?)", [client.societe, client.nom]);
  const order = await env.db.execute(
    "INSERT INTO sales_orders (document_number, client_id, date, status) VALUES (?, ?, ?, ?)",
    [number, c.lastInsertId, date, status],
  );
  for (const [productId, quantity] of lines) {
    await env.db.execute(
      "INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total) VALUES (?, ?, ?, 1, 1)",
      [order.lastInsertId, productId, quantity],
    );
  }
  return order.lastInsertId;
}

it("lists the lines of confirmed orders that no delivery note and no invoice has taken up, with filters", async () => {
  const bolt = await addProduct(env.db, "Boulon", { category: "Quincaillerie" });
  const nut = await addProduct(env.db, "Écrou");
  const service = await addProduct(env.db, "Pose", { isService: true });
  await addOrder("BC-00001", { societe: "Alpha", nom: "Ali" }, "2024-03-01", "confirmed", [[nut, 2], [bolt, 5], [service, 1]]);
  await addOrder("BC-00002", { societe: " ", nom: "Béchir" }, "2024-03-05", "confirmed", [[bolt, 3]]);
  await addOrder("BC-00003", { societe: "Gamma", nom: "" }, "2024-03-06", "pending", [[bolt, 9]]);
  const delivered = await addOrder("BC-00004", { societe: "Delta", nom: "" }, "2024-03-07", "confirmed", [[bolt, 9]]);
  const invoiced = await addOrder("BC-00005", { societe: "Epsilon", nom: "" }, "2024-03-08", "confirmed", [[bolt, 9]]);
  const [delta] = await env.db.select<{ client_id: number }>("SELECT client_id FROM sales_orders WHERE id = ?", [delivered]);
  await env.db.execute(
    "INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date) VALUES ('BL-1', ?, ?, '2024-03-07')",
    [delta.client_id, delivered],
  );
  await env.db.execute(
    "INSERT INTO invoices (document_number, client_id, sales_order_id, date) VALUES ('FC-1', ?, ?, '2024-03-08')",
    [delta.client_id, invoiced],
  );

  const rows = await listOpenOrderedStock();
  expect(rows.map((r) => [r.date, r.client_name, r.product_name, r.category, r.quantity, r.bc_document_number])).toEqual([
    ["2024-03-05", "Béchir", "Boulon", "Quincaillerie", 3, "BC-00002"],
    ["2024-03-01", "Alpha", "Boulon", "Quincaillerie", 5, "BC-00001"],
    ["2024-03-01", "Alpha", "Écrou", "", 2, "BC-00001"],
    ["2024-03-01", "Alpha", "Pose", "", 1, "BC-00001"],
  ]);
  const numbers = async (filters: Parameters<typeof listOpenOrderedStock>[0]) =>
    (await listOpenOrderedStock(filters)).map((r) => `${r.bc_document_number} ${r.product_name}`);
  expect(await numbers({ clientName: " béch " })).toEqual(["BC-00002 Boulon"]);
  expect(await numbers({ dateFrom: "2024-03-02", dateTo: "2024-03-05" })).toEqual(["BC-00002 Boulon"]);
  expect(await numbers({ category: "quinc", productName: "oul" })).toEqual(["BC-00002 Boulon", "BC-00001 Boulon"]);
});

it("matches typed % and _ in the filters as themselves", async () => {
  const tenPercent = await addProduct(env.db, "Remise 10%", { category: "A_B" });
  const hundred = await addProduct(env.db, "Remise 100", { category: "AxB" });
  await addOrder("BC-00001", { societe: "Stock_2", nom: "" }, "2024-03-01", "confirmed", [[tenPercent, 1]]);
  await addOrder("BC-00002", { societe: "Stock 22", nom: "" }, "2024-03-02", "confirmed", [[hundred, 1]]);
  const numbers = async (filters: Parameters<typeof listOpenOrderedStock>[0]) =>
    (await listOpenOrderedStock(filters)).map((r) => r.bc_document_number);
  expect(await numbers({ productName: "10%" })).toEqual(["BC-00001"]);
  expect(await numbers({ category: "A_B" })).toEqual(["BC-00001"]);
  expect(await numbers({ clientName: "k_2" })).toEqual(["BC-00001"]);
});

it("as a list source, counts the lines, gives each its place in every window, and counts again when read again", async () => {
  const bolt = await addProduct(env.db, "Boulon", { category: "Quincaillerie" });
  const nut = await addProduct(env.db, "Écrou hexagonal");
  await addOrder("BC-00001", { societe: "Alpha", nom: "Ali" }, "2024-03-01", "confirmed", [[nut, 2], [bolt, 5]]);
  await addOrder("BC-00002", { societe: "Société des travaux du Sahel", nom: "" }, "2024-03-05", "confirmed", [[bolt, 3]]);
  const source = orderedStockSource({ productName: "o" });

  expect(await source.summary()).toEqual({ count: 3, figures: undefined });
  const placed = async (offset: number, limit: number) =>
    (await source.rows(offset, limit)).map(({ position, row }) => `${position} ${row.bc_document_number} ${row.product_name}`);
  expect(await placed(0, 2)).toEqual(["0 BC-00002 Boulon", "1 BC-00001 Boulon"]);
  expect(await placed(2, 100)).toEqual(["2 BC-00001 Écrou hexagonal"]);
  // The longest client name and the longest article name, each line once.
  expect((await source.widest()).map(({ position }) => position)).toEqual([0, 2]);

  await addOrder("BC-00003", { societe: "Gamma", nom: "" }, "2024-03-06", "confirmed", [[bolt, 1]]);
  expect(await placed(0, 1)).toEqual(["0 BC-00002 Boulon"]);
  expect((await source.summary()).count).toBe(4);
  expect(await placed(0, 1)).toEqual(["0 BC-00003 Boulon"]);
});
