// Start-up of the data layer: opens both files, creates and migrates every table, and answers the
// main handle. It runs once per page: a call while it runs waits for the same run, a later call
// answers the handle (also after a failed run that got as far as loading the main file). A file
// whose schema stamp matches skips the schema work and runs only the steps that refresh data, in
// the same order as the full run.
import { openConsumablesDatabase } from "./consumablesDatabase";
import { resyncSalesDocumentCounters } from "./counters";
import { Database, type Executor } from "./database";
import { findDatabase, MAIN_DATABASE_PATH, setDatabase } from "./handles";
import { isSchemaCurrent, readSchemaStamp, stepsIdentity, writeSchemaStamp } from "./migrations/stamp";
import {
  dropSupplierInvoiceItemProductKey,
  ensureProductCategoriesSchema,
  MIGRATION_STEPS,
  seedExpenseLabels,
  syncInitialSequences,
} from "./migrations/steps";
import { runStep, runSteps } from "./migrations/step";
import {
  COMPANY_SETTINGS_SEEDS,
  FIRST_TABLES,
  SECOND_TABLES,
  START_COUNTERS,
  avanceAllocations,
  creditNoteRefunds,
  manualReleveEntries,
  portefeuilleItems,
  productCategories,
  stockMovementGroups,
  supplierInvoiceItems,
} from "./schema";
import { createTableSql, type TableDef } from "./schema/table";

const REFRESH_STEPS = MIGRATION_STEPS.filter((step) => step.refresh);

// The main file's start-up in this version, for its stamp.
const MAIN_IDENTITY = stepsIdentity([
  ...[
    ...FIRST_TABLES,
    ...SECOND_TABLES,
    ...START_COUNTERS,
    productCategories,
    stockMovementGroups,
    creditNoteRefunds,
    avanceAllocations,
    manualReleveEntries,
    supplierInvoiceItems,
    portefeuilleItems,
  ].map((table) => createTableSql(table, { withAdded: true })),
  ...MIGRATION_STEPS.map((step) => step.name),
]);

let running: Promise<Database> | undefined;

export function initDatabase(): Promise<Database> {
  if (running) return running;
  const main = findDatabase();
  if (main) return Promise.resolve(main);
  running = startDataLayer().finally(() => {
    running = undefined;
  });
  return running;
}

async function startDataLayer(): Promise<Database> {
  const main = await Database.load(MAIN_DATABASE_PATH);
  setDatabase(main);
  if (isSchemaCurrent(await readSchemaStamp(main, MAIN_IDENTITY))) {
    await refreshData(main);
  } else {
    const clean = await buildSchema(main);
    if (clean) await writeSchemaStamp(main, MAIN_IDENTITY);
  }
  await openConsumablesDatabase(main);
  return main;
}

// Every step, in order; answers whether none failed (a step whose failure is ignored or logged
// leaves the file unstamped, so that the next start runs it again).
async function buildSchema(main: Database): Promise<boolean> {
  await createTables(main, FIRST_TABLES);
  let clean = await runStep(seedExpenseLabels, main);
  await createTables(main, SECOND_TABLES);
  await seedCompanySettings(main);
  await createCounters(main);
  await resyncSalesDocumentCounters(main);
  await ensureProductCategoriesSchema(main);
  clean = (await runStep(syncInitialSequences, main)) && clean;
  clean = (await runSteps(MIGRATION_STEPS, main)) && clean;
  console.log("Database initialized successfully");
  await dropSupplierInvoiceItemProductKey(main);
  return clean;
}

// The data steps of the full run, in its order, on a file whose schema is current.
async function refreshData(main: Database): Promise<void> {
  await runStep(seedExpenseLabels, main);
  await seedCompanySettings(main);
  await seedCounterRows(main);
  await resyncSalesDocumentCounters(main);
  await runStep(syncInitialSequences, main);
  await runSteps(REFRESH_STEPS, main);
  console.log("Database initialized successfully");
}

// Tables present already are skipped without a statement each.
async function createTables(db: Executor, tables: readonly TableDef[]): Promise<void> {
  const rows = await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'");
  const present = new Set(rows.map((r) => r.name));
  for (const table of tables) if (!present.has(table.name)) await db.execute(createTableSql(table));
}

// The old single address line becomes the first address line, then every missing key gets its
// default; a stored value is never overwritten.
async function seedCompanySettings(db: Executor): Promise<void> {
  await db.execute(
    `INSERT OR IGNORE INTO company_settings (key, value)
     SELECT 'location_line_1', value FROM company_settings WHERE key = 'location'`,
  );
  // One statement; its rows are inserted in the order of the list.
  await db.execute(
    `INSERT OR IGNORE INTO company_settings (key, value) VALUES ${COMPANY_SETTINGS_SEEDS.map(() => "(?, ?)").join(", ")}`,
    COMPANY_SETTINGS_SEEDS.flat(),
  );
}

async function createCounters(db: Executor): Promise<void> {
  await createTables(db, START_COUNTERS);
  for (const counter of START_COUNTERS) {
    await db.execute(`INSERT OR IGNORE INTO ${counter.name} (id, last_number) VALUES (1, 0)`);
  }
}

// The counter rows (1, 0) where missing, after one read that finds them all present as a rule.
async function seedCounterRows(db: Executor): Promise<void> {
  const rows = await db.select<{ name: string; present: number }>(
    START_COUNTERS.map((c) => `SELECT '${c.name}' AS name, EXISTS (SELECT 1 FROM ${c.name} WHERE id = 1) AS present`).join(
      " UNION ALL ",
    ),
  );
  for (const row of rows) {
    if (!Number(row.present)) await db.execute(`INSERT OR IGNORE INTO ${row.name} (id, last_number) VALUES (1, 0)`);
  }
}
