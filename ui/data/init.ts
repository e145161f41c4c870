// Start-up of the data layer: opens both files, creates and migrates every table, and answers the
// main handle. It runs once per page: a call while it runs waits for the same run, a later call
// answers the handle (also after a failed run that got as far as loading the main file); only
// `initDatabaseAgain` runs a failed start again. A file
// whose schema stamp matches skips the schema work and runs only the steps that refresh data, in
// the same order as the full run. Nothing is written before the verdict on the files: a damaged file
// is put to the user first (./fileChecks.ts).
import { openConsumablesDatabase } from "./consumablesDatabase";
import { resyncSalesDocumentCounters, salesCountersToResync } from "./counters";
import { Database, type Executor } from "./database";
import { judgeDataFiles, writesAfter, type DamageDecision } from "./fileChecks";
import { findDatabase, MAIN_DATABASE_PATH, setDatabase } from "./handles";
import { isSchemaCurrent, readSchemaStamp, stepsIdentity, writeSchemaStamp } from "./migrations/stamp";
import {
  dropSupplierInvoiceItemProductKey,
  ensureProductCategoriesSchema,
  MIGRATION_STEPS,
  seedExpenseLabels,
  syncInitialSequences,
} from "./migrations/steps";
import { runPendingSteps, runStep, runSteps, type Step } from "./migrations/step";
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

// The main file's start-up in this version, for its stamp.
export const MAIN_IDENTITY = stepsIdentity([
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

export interface StartOptions {
  // How a damaged file is put to the user; without it, a damaged file stops the start.
  onDamage?: DamageDecision;
}

let running: Promise<Database> | undefined;

export function initDatabase(options: StartOptions = {}): Promise<Database> {
  if (running) return running;
  const main = findDatabase();
  if (main) return Promise.resolve(main);
  return run(options);
}

// The whole start again, after a run that failed on a file another program held: every step runs
// again, on the handles the failed run may have set, each being one that a start may repeat.
export function initDatabaseAgain(options: StartOptions = {}): Promise<Database> {
  return running ?? run({ ...options, again: true });
}

function run(options: StartOptions & { again?: boolean }): Promise<Database> {
  running = startDataLayer(options).finally(() => {
    running = undefined;
  });
  return running;
}

// The verdict on the files is asked for before the first write only: the host's check started with
// the program and has ended long before, and a start with nothing to write does not ask at all (the
// application root does, once it is up).
async function startDataLayer({ onDamage, again = false }: StartOptions & { again?: boolean }): Promise<Database> {
  let waited = false;
  const ready = () => {
    waited = true;
    return judgeDataFiles(onDamage);
  };
  const loaded = await Database.load(MAIN_DATABASE_PATH);
  setDatabase(loaded);
  const main = writesAfter(loaded, ready);
  if (isSchemaCurrent(await readSchemaStamp(main, MAIN_IDENTITY))) {
    await refreshData(main);
  } else {
    const clean = await buildSchema(main);
    if (clean) await writeSchemaStamp(main, MAIN_IDENTITY);
  }
  await openConsumablesDatabase(main, ready, again);
  // A stop met by a step whose failures are ignored still ends the start.
  if (waited) await ready();
  return loaded;
}

// Every step, in order; answers whether none failed (a step whose failure is ignored or logged
// leaves the file unstamped, so that the next start runs it again).
async function buildSchema(main: Executor): Promise<boolean> {
  await createTables(main, FIRST_TABLES);
  let clean = await runStep(seedExpenseLabels, main);
  await createTables(main, SECOND_TABLES);
  await runStep(seedCompanySettings, main);
  await createTables(main, START_COUNTERS);
  await runStep(seedCounterRows, main);
  await runStep(resyncCounters, main);
  await ensureProductCategoriesSchema(main);
  clean = (await runStep(syncInitialSequences, main)) && clean;
  clean = (await runSteps(MIGRATION_STEPS, main)) && clean;
  console.log("Database initialized successfully");
  await dropSupplierInvoiceItemProductKey(main);
  return clean;
}

// The data steps of the full run, in its order, on a file whose schema is current; those with
// nothing to do are found in one read and skipped.
async function refreshData(main: Executor): Promise<void> {
  await runPendingSteps(REFRESH_STEPS, main);
  console.log("Database initialized successfully");
}

// Tables present already are skipped without a statement each.
async function createTables(db: Executor, tables: readonly TableDef[]): Promise<void> {
  const rows = await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'");
  const present = new Set(rows.map((r) => r.name));
  for (const table of tables) if (!present.has(table.name)) await db.execute(createTableSql(table));
}

// Every key seeded below, the first address line among them.
const SEEDED_KEYS = JSON.stringify(COMPANY_SETTINGS_SEEDS.map(([key]) => key));

// The old single address line becomes the first address line, then every missing key gets its
// default; a stored value is never overwritten.
const seedCompanySettings: Step = {
  name: "company settings",
  policy: "stop",
  pending: {
    sql: "EXISTS (SELECT 1 FROM json_each(?) k WHERE k.value NOT IN (SELECT key FROM company_settings))",
    values: [SEEDED_KEYS],
  },
  async run(db) {
    await db.execute(
      `INSERT OR IGNORE INTO company_settings (key, value)
       SELECT 'location_line_1', value FROM company_settings WHERE key = 'location'`,
    );
    // One statement; its rows are inserted in the order of the list.
    await db.execute(
      `INSERT OR IGNORE INTO company_settings (key, value) VALUES ${COMPANY_SETTINGS_SEEDS.map(() => "(?, ?)").join(", ")}`,
      COMPANY_SETTINGS_SEEDS.flat(),
    );
  },
};

const resyncCounters: Step = {
  name: "sales counters",
  policy: "stop",
  pending: salesCountersToResync(),
  run: (db) => resyncSalesDocumentCounters(db),
};

// The counter rows (1, 0) where missing.
const seedCounterRows: Step = {
  name: "counter rows",
  policy: "stop",
  pending: { sql: START_COUNTERS.map((c) => `NOT EXISTS (SELECT 1 FROM ${c.name} WHERE id = 1)`).join(" OR ") },
  async run(db) {
    for (const counter of START_COUNTERS) {
      await db.execute(`INSERT OR IGNORE INTO ${counter.name} (id, last_number) VALUES (1, 0)`);
    }
  },
};

// The data steps, in the order of the full run.
const REFRESH_STEPS: readonly Step[] = [
  seedExpenseLabels,
  seedCompanySettings,
  seedCounterRows,
  resyncCounters,
  syncInitialSequences,
  ...MIGRATION_STEPS.filter((step) => step.refresh),
];
