// The consumables file: opened last at start-up, its tables created, and once per file the
// consumables that older versions kept among the products of the main file moved into it. Its
// schema work is skipped when its stamp matches, as for the main file.
import { Database, type Executor } from "./database";
import { writesAfter } from "./fileChecks";
import {
  CONSUMABLES_DATABASE_PATH,
  findConsumablesDatabase,
  resyncSequenceIn,
  setConsumablesDatabase,
} from "./handles";
import { addColumns } from "./migrations/columns";
import { setSequence } from "./migrations/sequence";
import { indexSql, indexStep, runStep } from "./migrations/step";
import { isSchemaCurrent, readSchemaStamp, stepsIdentity, writeSchemaStamp } from "./migrations/stamp";
import { ARTICLE_MOVEMENT_COLUMNS, CONSUMABLES_TABLES, consumableArticles, consumableStockMovements, movementTimeSql } from "./schema";
import { createTableSql } from "./schema/table";
import type { products, stock_movements } from "./records";

const MIGRATED_KEY = "consumables_migrated";

const ADDITIONS = [
  [consumableStockMovements, "group_id"],
  [consumableArticles, "is_active"],
  [consumableArticles, "unite", "TEXT"],
] as const;

// The movement history sums each group's lines by their group.
const GROUP_INDEX = "CREATE INDEX IF NOT EXISTS idx_consumable_stock_movements_group_id ON consumable_stock_movements (group_id)";

const groupIndexStep = indexStep("consumable group index", "Index consumable_stock_movements(group_id) failed:", [GROUP_INDEX]);

// An article's stock is summed over its movements, from an index that covers the sums (in place of
// the one on the article alone); the history reads them newest first.
const MOVEMENT_INDEXES = [
  indexSql(consumableStockMovements.name, ARTICLE_MOVEMENT_COLUMNS),
  "DROP INDEX IF EXISTS idx_consumable_stock_movements_product_id",
  indexSql(consumableStockMovements.name, movementTimeSql()),
];

const movementIndexStep = indexStep("consumable movement indexes", "Consumable movement indexes failed:", MOVEMENT_INDEXES);

export const CONSUMABLES_IDENTITY = stepsIdentity([
  ...CONSUMABLES_TABLES.map((table) => createTableSql(table, { withAdded: true })),
  ...ADDITIONS.map(([table, column]) => `${table.name}.${column}`),
  GROUP_INDEX,
  ...MOVEMENT_INDEXES,
]);

// `ready` is awaited before the first write into the file (the verdict on the files at start).
// `again`: a start run again after a failed one, which redoes the work on a handle already set.
export async function openConsumablesDatabase(main: Executor, ready?: () => Promise<void>, again = false): Promise<Database> {
  const existing = findConsumablesDatabase();
  if (existing && !again) return existing;
  const loaded = await Database.load(CONSUMABLES_DATABASE_PATH);
  setConsumablesDatabase(loaded);
  const consumables = ready ? writesAfter(loaded, ready) : loaded;
  const current = isSchemaCurrent(await readSchemaStamp(consumables, CONSUMABLES_IDENTITY));
  let clean = true;
  if (!current) {
    for (const table of CONSUMABLES_TABLES) await consumables.execute(createTableSql(table));
    // The additions come before the move, which writes unite and is_active of older files too.
    clean = (await addColumns(consumables, ADDITIONS)) === 0;
    clean = (await runStep(groupIndexStep, consumables)) && clean;
    clean = (await runStep(movementIndexStep, consumables)) && clean;
  }
  await moveConsumablesOnce(main, consumables);
  await alignArticleSequences(main, consumables);
  if (!current && clean) await writeSchemaStamp(consumables, CONSUMABLES_IDENTITY);
  return loaded;
}

export async function isConsumablesMigrated(consumables: Executor): Promise<boolean> {
  const rows = await consumables.select<{ value: string }>("SELECT value FROM schema_meta WHERE key = ?", [MIGRATED_KEY]);
  return rows.length > 0 && rows[0].value === "1";
}

const markMigrated = (consumables: Executor) =>
  consumables.execute("INSERT OR REPLACE INTO schema_meta (key, value) VALUES (?, '1')", [MIGRATED_KEY]);

type ConsumableProduct = Pick<
  products,
  "id" | "barcode" | "name" | "category" | "unite" | "buy_price" | "stock" | "stock_quantity"
>;
type MovementRow = Omit<stock_movements, "group_id">;

async function withForeignKeysOff(db: Executor, write: (tx: Executor) => Promise<void>): Promise<void> {
  await db.execute("PRAGMA foreign_keys = OFF");
  try {
    await db.transaction(write);
  } finally {
    await db.execute("PRAGMA foreign_keys = ON");
  }
}

// Copies first and deletes from the main file after; the marker is written last, so a move that
// stops part-way runs again at the next start, and insert-or-replace under the same ids lands
// the repeated copy on the same rows.
export async function moveConsumablesOnce(main: Executor, consumables: Executor): Promise<void> {
  if (await isConsumablesMigrated(consumables)) return;
  const moved = await main.select<ConsumableProduct>(
    `SELECT id, barcode, name, category, unite, buy_price, stock, stock_quantity FROM products
     WHERE COALESCE(is_consumable, 0) = 1 ORDER BY id`,
  );
  if (moved.length === 0) {
    await markMigrated(consumables);
    return;
  }
  const ids = JSON.stringify(moved.map((p) => p.id));
  const movements = await main.select<MovementRow>(
    `SELECT id, product_id, type, quantity, source, reference_id, warehouse_id, created_at, notes FROM stock_movements
     WHERE product_id IN (SELECT value FROM json_each(?)) ORDER BY id`,
    [ids],
  );

  await withForeignKeysOff(consumables, async (tx) => {
    for (const p of moved) {
      await tx.execute(
        `INSERT OR REPLACE INTO consumable_articles (id, barcode, name, category, unite, buy_price, stock, stock_quantity)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
        [p.id, p.barcode, p.name, p.category, p.unite, p.buy_price, p.stock, p.stock_quantity],
      );
    }
    for (const m of movements) {
      await tx.execute(
        `INSERT OR REPLACE INTO consumable_stock_movements
           (id, product_id, type, quantity, source, reference_id, warehouse_id, created_at, notes)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        [m.id, m.product_id, m.type, m.quantity, m.source, m.reference_id, m.warehouse_id, m.created_at, m.notes],
      );
    }
  });

  await withForeignKeysOff(main, async (tx) => {
    await tx.execute("DELETE FROM stock_movements WHERE product_id IN (SELECT value FROM json_each(?))", [ids]);
    await tx.execute("DELETE FROM products WHERE id IN (SELECT value FROM json_each(?))", [ids]);
  });

  await resyncSequenceIn(consumables, consumableArticles.name);
  await resyncSequenceIn(consumables, consumableStockMovements.name);
  await markMigrated(consumables);
}

// Products and consumables are numbered by two sequences, and a bare article id is read as a
// consumable first. Raising each sequence to the largest id or sequence value of both tables
// makes the next new article of either kind take an id that names no other article. Only raises,
// so a start with nothing new writes nothing.
export async function alignArticleSequences(main: Executor, consumables: Executor): Promise<void> {
  const [products, articles] = [
    await idsAndSequence(main, "products"),
    await idsAndSequence(consumables, consumableArticles.name),
  ];
  const top = Math.max(products.top, products.seq, articles.top, articles.seq);
  if (top > products.seq) await setSequence(main, "products", top);
  if (top > articles.seq) await setSequence(consumables, consumableArticles.name, top);
}

// The largest id of a table and its sequence (the largest when it has several rows), in one read.
async function idsAndSequence(db: Executor, table: string): Promise<{ top: number; seq: number }> {
  const [row] = await db.select<{ top: number | null; seq: number | null }>(
    `SELECT (SELECT MAX(id) FROM ${table}) AS top, (SELECT MAX(seq) FROM sqlite_sequence WHERE name = ?) AS seq`,
    [table],
  );
  return { top: Number(row?.top ?? 0) || 0, seq: Number(row?.seq ?? 0) || 0 };
}
