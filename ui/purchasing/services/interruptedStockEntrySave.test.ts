// Stock entries of 300 lines in both files killed at points of their save, on the real host: a stock
// entry, a goods receipt and a supplier invoice with its entry. The program is killed (SIGKILL) once
// the save has sent its Nth statement, either as soon as that statement has left or once it has
// been answered, among them the commit of the consumables file while the main file's transaction is
// still open. After the next start and its tidy, every document is whole in both files or absent,
// the stocks agree with their movements and the entry numbers run without a hole. Kill points are
// counted in statements, never in time.
import { afterAll, afterEach, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import { freshStart, newHome, removeHome } from "../../data/testing/dataLayer";
import { countStatements, killDuring } from "../../data/testing/killedSave";

const LINES = 300;
const HALF = LINES / 2;

let host: TestHost | undefined;
const homes: string[] = [];
afterEach(async () => {
  await host?.stop();
  host = undefined;
});
afterAll(() => homes.forEach(removeHome));

async function start(home: string) {
  const layer = await freshStart(home);
  host = layer.host;
  await layer.initDatabase();
  return {
    ...layer,
    cdb: layer.handles.getConsumablesDatabase(),
    ...(await import("../../articles/services/stockGroups")),
    ...(await import("./goodsReceipts")),
    ...(await import("./supplierInvoices")),
    ...(await import("../../host/invoke")),
  };
}

type Layer = Awaited<ReturnType<typeof start>>;

// Products 1 to 150 and consumables 1001 to 1150 (apart, as a bare id is read as a consumable
// first), and a supplier.
async function seed(layer: Layer): Promise<void> {
  const series = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${HALF})`;
  await layer.main.execute(`${series} INSERT INTO products (id, name, buy_price, sell_price) SELECT i, 'Article ' || i, 1, 2 FROM n`);
  await layer.cdb.execute(`${series} INSERT INTO consumable_articles (id, name, buy_price) SELECT 1000 + i, 'Consommable ' || i, 1 FROM n`);
  await layer.main.execute("INSERT INTO fournisseurs (societe) VALUES ('Fournisseur A')");
}

const articleIds = Array.from({ length: LINES }, (_, i) => (i % 2 === 0 ? 1 + i / 2 : 1001 + (i - 1) / 2));
const documentLines = articleIds.map((id) => ({
  product_id: id,
  product_name: `Article ${id}`,
  quantity: 2,
  unit_price: 5,
  remise: 0,
  tva_rate: 19,
  total: 10,
  tva_amount: 1.9,
}));
const documentInput = (reference: string) => ({
  document_number: reference,
  fournisseur_id: 1,
  date: "2025-03-01",
  subtotal: 10 * LINES,
  tva_amount: 1.9 * LINES,
  total_amount: 11.9 * LINES,
  effective_tva_rate: 0.19,
  lines: documentLines,
});

interface Road {
  name: string;
  save(layer: Layer, attempt: number): Promise<unknown>;
  // The documents of the road that are not whole, in the main file.
  incomplete: string;
}

const roads: Road[] = [
  {
    name: "a stock entry",
    save: (layer) =>
      layer.createStockMovementGroup({
        type: "IN",
        source: "manual",
        created_at: "2025-03-01T10:15:00",
        lines: articleIds.map((id, i) => ({ product_id: id, is_consumable: i % 2 === 1, quantity: 2 })),
      }),
    incomplete: "SELECT 'none' WHERE 0",
  },
  {
    name: "a goods receipt",
    save: (layer, attempt) => layer.createGoodsReceipt(documentInput(`BR-${attempt}`)),
    incomplete: `SELECT r.document_number FROM goods_receipts r
      WHERE (SELECT COUNT(*) FROM goods_receipt_items i WHERE i.goods_receipt_id = r.id) != ${LINES}
         OR NOT EXISTS (SELECT 1 FROM stock_movement_groups g WHERE g.id = r.stock_movement_group_id AND g.goods_receipt_id = r.id)
      UNION ALL SELECT 'entry without receipt' FROM stock_movement_groups g WHERE g.goods_receipt_id IS NULL`,
  },
  {
    name: "a supplier invoice with its stock entry",
    save: (layer, attempt) => layer.createSupplierInvoice({ ...documentInput(`FAC-${attempt}`), applyStockMovements: true }),
    incomplete: `SELECT si.document_number FROM supplier_invoices si
      WHERE (SELECT COUNT(*) FROM supplier_invoice_items i WHERE i.supplier_invoice_id = si.id) != ${LINES}
         OR (SELECT COUNT(*) FROM stock_movement_groups g WHERE g.supplier_invoice_id = si.id) != 1
         OR (SELECT COUNT(*) FROM stock_movements m WHERE m.source = 'facture_fournisseur' AND m.reference_id = si.id) != ${HALF}
      UNION ALL SELECT 'entry without invoice' FROM stock_movement_groups g WHERE g.supplier_invoice_id IS NULL`,
  },
];

// After the start's tidy: every entry has all of its lines in both files and no line is left
// outside an entry, the cached stocks agree with the movements, the entries are numbered 1 to n
// without a hole with the counter at n, and the road's documents are whole. Answers n.
async function expectWhole(layer: Layer, road: Road): Promise<number> {
  await layer.tidyInterruptedStockSaves();
  const groups = await layer.main.select<{ id: number; doc_number: number }>("SELECT id, doc_number FROM stock_movement_groups ORDER BY id");
  const lineCounts = async (db: typeof layer.main, table: string) =>
    new Map(
      (await db.select<{ group_id: number; lines: number }>(`SELECT group_id, COUNT(*) AS lines FROM ${table} GROUP BY group_id`)).map(
        (row) => [row.group_id, row.lines],
      ),
    );
  const [articles, consumables] = [await lineCounts(layer.main, "stock_movements"), await lineCounts(layer.cdb, "consumable_stock_movements")];
  const unbalanced = (db: typeof layer.main, movements: string, stocks: string) =>
    db.select(
      `SELECT a.id FROM ${stocks} a WHERE a.stock != ` +
        `(SELECT COALESCE(SUM(CASE WHEN m.type = 'IN' THEN m.quantity ELSE -m.quantity END), 0) FROM ${movements} m WHERE m.product_id = a.id)`,
    );
  const [counter] = await layer.main.select<{ last_number: number }>("SELECT COALESCE(MAX(last_number), 0) AS last_number FROM entree_stock_counter");
  expect({
    lines: { articles: [...articles], consumables: [...consumables] },
    numbers: groups.map((group) => group.doc_number),
    counter: counter?.last_number ?? 0,
    unbalanced: [...(await unbalanced(layer.main, "stock_movements", "products")), ...(await unbalanced(layer.cdb, "consumable_stock_movements", "consumable_articles"))],
    incomplete: await layer.main.select(road.incomplete),
  }).toEqual({
    lines: { articles: groups.map((group) => [group.id, HALF]), consumables: groups.map((group) => [group.id, HALF]) },
    numbers: groups.map((_group, i) => i + 1),
    counter: groups.length,
    unbalanced: [],
    incomplete: [],
  });
  return groups.length;
}

it.each(roads)("leaves $name of 300 lines whole in both files, or absent, wherever the program is killed", async (road) => {
  const home = newHome();
  homes.push(home);
  let layer = await start(home);
  await seed(layer);
  let attempt = 1;
  // One save run through gives the number of statements a save sends.
  const { total, marked: consumablesCommit } = await countStatements(
    layer,
    () => road.save(layer, attempt++),
    (args) => args.db === layer.handles.CONSUMABLES_DATABASE_PATH && args.query === "COMMIT",
  );
  expect(consumablesCommit).toBeGreaterThan(0);
  expect(await expectWhole(layer, road)).toBe(1);

  const points = [...new Set([2, Math.ceil(total / 2), consumablesCommit, total])];
  let count = 1;
  const outcomes = new Set<string>();
  for (const at of points) {
    for (const answered of [false, true]) {
      await killDuring(layer, () => road.save(layer, attempt++), at, answered);
      host = undefined;
      layer = await start(home);
      const after = await expectWhole(layer, road);
      outcomes.add(after > count ? "kept" : "dropped");
      count = after;
    }
  }
  // The kills fell on both sides of the commit.
  expect([...outcomes].sort()).toEqual(["dropped", "kept"]);
  // The next save takes the next number of the series.
  await road.save(layer, attempt++);
  expect(await expectWhole(layer, road)).toBe(count + 1);
}, 180_000);
