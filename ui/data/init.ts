// Start-up of the data layer: opens both files, creates and migrates every table, and answers the
// main handle. It runs once per page: a call while it runs waits for the same run, a later call
// answers the handle (also after a failed run that got as far as loading the main file).
import { openConsumablesDatabase } from "./consumablesDatabase";
import { resyncSalesDocumentCounters } from "./counters";
import { Database, type Executor } from "./database";
import { findDatabase, MAIN_DATABASE_PATH, setDatabase } from "./handles";
import { dropSupplierInvoiceItemProductKey, ensureProductCategoriesSchema, MIGRATION_STEPS, seedExpenseLabels } from "./migrations/steps";
import { runStep, runSteps } from "./migrations/step";
import { COMPANY_SETTINGS_SEEDS, FIRST_TABLES, SECOND_TABLES, START_COUNTERS } from "./schema";
import { createTableSql, type TableDef } from "./schema/table";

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
  await createTables(main, FIRST_TABLES);
  await runStep(seedExpenseLabels, main);
  await createTables(main, SECOND_TABLES);
  await seedCompanySettings(main);
  await createCounters(main);
  await resyncSalesDocumentCounters(main);
  await ensureProductCategoriesSchema(main);
  await runSteps(MIGRATION_STEPS, main);
  console.log("Database initialized successfully");
  await dropSupplierInvoiceItemProductKey(main);
  await openConsumablesDatabase(main);
  return main;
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
