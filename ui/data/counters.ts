// Per-kind document counters. Each counter is a one-row table (id 1) whose last_number is the last
// number given out. Sales kinds number quotations, orders, delivery notes and invoices; stock kinds
// number the entry and exit movement groups. Table names come from the fixed maps below only.
import type { Executor } from "./database";
import { documentNumberSequence, MAX_DOCUMENT_SEQUENCE } from "./documentNumbers";
import { getDatabase } from "./handles";
import type { Condition } from "./migrations/step";

export type SalesDocumentKind = "DEV" | "BC" | "BL" | "FC";
export type StockDocumentKind = "ENT" | "SOR";

export interface DocumentCounterInfo {
  currentLastNumber: number;
  nextNumber: number;
  maxExistingSuffix: number;
}

export interface SalesDocumentCounterInfo {
  devis: DocumentCounterInfo;
  bc: DocumentCounterInfo;
  bl: DocumentCounterInfo;
  fc: DocumentCounterInfo;
}

interface SalesKindTables {
  documentTable: string;
  counterTable: string;
  label: string;
}

const salesKinds: Record<SalesDocumentKind, SalesKindTables> = {
  DEV: { documentTable: "quotations", counterTable: "devis_document_counter", label: "devis" },
  BC: { documentTable: "sales_orders", counterTable: "bc_document_counter", label: "bon de commande" },
  BL: { documentTable: "delivery_notes", counterTable: "bl_document_counter", label: "bon de livraison" },
  FC: { documentTable: "invoices", counterTable: "fc_document_counter", label: "facture client" },
};

export const salesDocumentKinds: readonly SalesDocumentKind[] = ["DEV", "BC", "BL", "FC"];

interface StockKindTables {
  counterTable: string;
  groupType: "IN" | "OUT";
  label: string;
}

const stockKinds: Record<StockDocumentKind, StockKindTables> = {
  ENT: { counterTable: "entree_stock_counter", groupType: "IN", label: "bon d'entrée" },
  SOR: { counterTable: "sortie_stock_counter", groupType: "OUT", label: "bon de sortie" },
};

function salesKind(kind: SalesDocumentKind): SalesKindTables {
  const tables = salesKinds[kind];
  if (!tables) throw new Error("Type de document inconnu.");
  return tables;
}

function stockKind(kind: StockDocumentKind): StockKindTables {
  const tables = stockKinds[kind];
  if (!tables) throw new Error("Type de document inconnu.");
  return tables;
}

async function ensureCounterTable(counterTable: string, executor: Executor): Promise<void> {
  await executor.execute(
    `CREATE TABLE IF NOT EXISTS ${counterTable} (id INTEGER PRIMARY KEY CHECK (id = 1), last_number INTEGER NOT NULL DEFAULT 0)`,
  );
  await executor.execute(`INSERT OR IGNORE INTO ${counterTable} (id, last_number) VALUES (1, 0)`);
}

// last_number of row 1, or null when the row is missing.
async function readLastNumber(counterTable: string, executor: Executor): Promise<number | null> {
  const rows = await executor.select<{ last_number: number }>(`SELECT last_number FROM ${counterTable} WHERE id = 1`);
  return rows.length > 0 ? Number(rows[0].last_number) : null;
}

// A read or write whose failure is answered here runs in a savepoint of its own: inside a transaction,
// a failed statement of the transaction itself would roll the whole transaction back.
async function readLastNumberOrZero(counterTable: string, executor: Executor): Promise<number> {
  try {
    return (await executor.transaction((own) => readLastNumber(counterTable, own))) ?? 0;
  } catch {
    return 0;
  }
}

const invalidNextNumber = "Le numéro de document doit être un nombre entier supérieur ou égal à 1.";

function checkNextNumber(next: unknown): asserts next is number {
  if (typeof next !== "number" || !Number.isInteger(next) || next < 1) throw new Error(invalidNextNumber);
}

// Stores next − 1 as the last number given out, unless next would repeat an existing number.
async function storeNextNumber(counterTable: string, label: string, next: number, max: number, executor: Executor) {
  if (max > 0 && next <= max) {
    throw new Error(
      `Le prochain numéro (${next}) doit être supérieur au dernier numéro ${label} existant (${max}) pour éviter les doublons.`,
    );
  }
  await executor.transaction(async (tx) => {
    await ensureCounterTable(counterTable, tx);
    await tx.execute(`UPDATE ${counterTable} SET last_number = ? WHERE id = 1`, [next - 1]);
  });
}

// Lowers the counter when `number` is the last one given out; a give-back never fails, since the
// document it belonged to is already gone.
async function releaseNumber(counterTable: string, number: number, executor: Executor): Promise<void> {
  if (!(number > 0)) return;
  try {
    await executor.transaction((own) =>
      own.execute(`UPDATE ${counterTable} SET last_number = last_number - 1 WHERE id = 1 AND last_number = ?`, [number]),
    );
  } catch {
    // Nothing to undo: at worst the number is not reused.
  }
}

// ---- Sales counters ----

// Numbers of the plain form KIND-digits, which the counter draws, are read in SQL; the rare others
// (typed or imported forms) are parsed here by the one rule that reads any number. The kinds and
// bounds are constants of this module, written into the SQL as they stand so that the partial
// indexes below serve the reads (an index applies only to a query naming its very condition).
function plainNumberSql(kind: SalesDocumentKind): string {
  return `document_number GLOB '${kind}-[0-9]*' AND substr(document_number, ${kind.length + 2}) NOT GLOB '*[^0-9]*'`;
}

const sequenceSql = (kind: SalesDocumentKind) => `CAST(substr(document_number, ${kind.length + 2}) AS INTEGER)`;

// Per kind, the largest plain number within the counter range (NULL when there is none), from the
// end of its index.
function topPlainNumberSql(kind: SalesDocumentKind): string {
  const { documentTable } = salesKind(kind);
  return `(SELECT MAX(${sequenceSql(kind)}) FROM ${documentTable}
    WHERE ${plainNumberSql(kind)} AND ${sequenceSql(kind)} <= ${MAX_DOCUMENT_SEQUENCE})`;
}

/** The number the counter gives for the value `value` (an SQL expression) of the kind, as
 *  formatSalesDocumentNumber writes it: the kind, a hyphen, the value filled to five digits. */
export function counterFormSql(kind: SalesDocumentKind, value: string): string {
  return `'${kind}-' || printf('%05d', ${value})`;
}

/** A document whose number is not the one the counter gives for its value: typed, imported or
 *  retyped ("fc-42", "FC-042", "XX-00042"). Only such a number, or one that two documents carry,
 *  can share its key with another document's: the counter's numbers have distinct keys (their
 *  value, "FC-00042" → "42"). Written as the partial index of the kind's table below names it. */
export function oddNumberSql(kind: SalesDocumentKind): string {
  return `NOT COALESCE(${plainNumberSql(kind)} AND document_number = ${counterFormSql(kind, sequenceSql(kind))}, 0)`;
}

/** The index of the invoices whose number is odd (oddNumberSql): they are few, and found at once. */
export function oddInvoiceNumberIndexSql(): string {
  return `CREATE INDEX IF NOT EXISTS idx_invoices_odd_number ON invoices (document_number) WHERE ${oddNumberSql("FC")}`;
}

// The indexes of the plain numbers by their value and of the other numbers, for each sales kind.
export function salesNumberIndexesSql(): string[] {
  return salesDocumentKinds.flatMap((kind) => {
    const { documentTable } = salesKind(kind);
    return [
      `CREATE INDEX IF NOT EXISTS idx_${documentTable}_plain_number ON ${documentTable} (${sequenceSql(kind)}) WHERE ${plainNumberSql(kind)}`,
      `CREATE INDEX IF NOT EXISTS idx_${documentTable}_other_number ON ${documentTable} (document_number) WHERE NOT (${plainNumberSql(kind)})`,
    ];
  });
}

// The kind's counter value, NULL when its row is missing.
const storedCounterSql = (kind: SalesDocumentKind) => `(SELECT last_number FROM ${salesKind(kind).counterTable} WHERE id = 1)`;

function salesNumbersSql(kind: SalesDocumentKind, withCounter: boolean): { sql: string; values: unknown[] } {
  const { documentTable } = salesKind(kind);
  const counter = withCounter ? storedCounterSql(kind) : "NULL";
  return {
    sql:
      `SELECT ? AS kind, ${topPlainNumberSql(kind)} AS top, NULL AS other, ${counter} AS stored ` +
      `UNION ALL SELECT ?, NULL, document_number, NULL FROM ${documentTable} WHERE NOT (${plainNumberSql(kind)})`,
    values: [kind, kind],
  };
}

interface SalesNumbersRead {
  max: Map<SalesDocumentKind, number>;
  stored: Map<SalesDocumentKind, number | null>; // the counter's last number, null when its row is missing
}

// The largest sequence of each kind's documents, and the counter of each kind `withCounter`
// names, in one query; rejects when a table cannot be read.
async function readSalesNumbers(
  kinds: readonly SalesDocumentKind[],
  executor: Executor,
  withCounter: (kind: SalesDocumentKind) => boolean = () => true,
): Promise<SalesNumbersRead> {
  const parts = kinds.map((kind) => salesNumbersSql(kind, withCounter(kind)));
  const rows = await executor.select<{ kind: SalesDocumentKind; top: number | null; other: string | null; stored: number | null }>(
    parts.map((p) => p.sql).join(" UNION ALL "),
    parts.flatMap((p) => p.values),
  );
  const read: SalesNumbersRead = { max: new Map(kinds.map((kind) => [kind, 0])), stored: new Map() };
  for (const row of rows) {
    const value = row.other === null ? Number(row.top ?? 0) : documentNumberSequence(row.other);
    read.max.set(row.kind, Math.max(read.max.get(row.kind) ?? 0, value));
    // The aggregate row of a kind (the one without a number of its own) carries the counter.
    if (row.other === null) read.stored.set(row.kind, row.stored === null ? null : Number(row.stored));
  }
  return read;
}

async function readMaxSalesNumber(kind: SalesDocumentKind, executor: Executor): Promise<number> {
  return (await readSalesNumbers([kind], executor, () => false)).max.get(kind) ?? 0;
}

// The largest sequence among the kind's existing documents; 0 when there is none or the read fails.
export async function maxExistingSalesNumber(kind: SalesDocumentKind, executor: Executor = getDatabase()): Promise<number> {
  try {
    return await executor.transaction((own) => readMaxSalesNumber(kind, own));
  } catch {
    return 0;
  }
}

// Draws the next number of the kind. It does not look at existing documents: a counter that lags
// behind them is corrected by the start-up resync.
export async function nextSalesDocumentNumber(kind: SalesDocumentKind, executor: Executor = getDatabase()): Promise<number> {
  const { counterTable } = salesKind(kind);
  return executor.transaction(async (tx) => {
    await ensureCounterTable(counterTable, tx);
    await tx.execute(`UPDATE ${counterTable} SET last_number = last_number + 1 WHERE id = 1`);
    const last = await readLastNumber(counterTable, tx);
    if (last === null) throw new Error(`Compteur document (${counterTable}) manquant.`);
    return last;
  });
}

// Whether a document of the kind already carries the number text.
export async function salesDocumentNumberTaken(
  kind: SalesDocumentKind,
  documentNumber: string,
  executor: Executor = getDatabase(),
): Promise<boolean> {
  const { documentTable } = salesKind(kind);
  return (await executor.select(`SELECT 1 FROM ${documentTable} WHERE document_number = ? LIMIT 1`, [documentNumber])).length > 0;
}

// Gives a deleted document's number back, which only lowers the counter when it was the last one
// drawn; deleting an older document leaves a gap. Never fails.
export async function releaseSalesDocumentNumber(
  kind: SalesDocumentKind,
  documentNumber: string | null | undefined,
  executor: Executor = getDatabase(),
): Promise<void> {
  const tables = salesKinds[kind];
  if (tables) await releaseNumber(tables.counterTable, documentNumberSequence(documentNumber), executor);
}

// Sets the number the next draw answers; refuses one that would repeat an existing number.
export async function setNextSalesDocumentNumber(
  kind: SalesDocumentKind,
  next: number,
  executor: Executor = getDatabase(),
): Promise<void> {
  checkNextNumber(next);
  const { counterTable, label } = salesKind(kind);
  await storeNextNumber(counterTable, label, next, await maxExistingSalesNumber(kind, executor), executor);
}

// The kinds whose counter table exists; a kind without one reads as a counter at 0.
async function kindsWithCounterTable(executor: Executor): Promise<Set<SalesDocumentKind>> {
  const tables = salesDocumentKinds.map((kind) => salesKind(kind).counterTable);
  const rows = await executor.select<{ name: string }>(
    `SELECT name FROM sqlite_master WHERE type = 'table' AND name IN (${tables.map(() => "?").join(", ")})`,
    tables,
  );
  const present = new Set(rows.map((row) => row.name));
  return new Set(salesDocumentKinds.filter((kind) => present.has(salesKind(kind).counterTable)));
}

// What the settings page shows of each sales counter. A read that fails rejects: figures of an
// empty file ("no document", next number 1) would be taken at their word.
export async function getSalesDocumentCounterInfo(executor: Executor = getDatabase()): Promise<SalesDocumentCounterInfo> {
  const withCounter = await kindsWithCounterTable(executor);
  const read = await readSalesNumbers(salesDocumentKinds, executor, (kind) => withCounter.has(kind));
  const info = (kind: SalesDocumentKind): DocumentCounterInfo => {
    const currentLastNumber = read.stored.get(kind) ?? 0;
    return { currentLastNumber, nextNumber: currentLastNumber + 1, maxExistingSuffix: read.max.get(kind) ?? 0 };
  };
  return { devis: info("DEV"), bc: info("BC"), bl: info("BL"), fc: info("FC") };
}

// True when the resync below may write: a kind with a number of another form (read by the parser
// only), a counter row missing (the start seeds it at 0 just before), or a counter below its
// documents or outside the counter range.
export function salesCountersToResync(): Condition {
  return {
    sql: salesDocumentKinds
      .map((kind) => {
        const { documentTable } = salesKind(kind);
        return (
          `EXISTS (SELECT 1 FROM ${documentTable} WHERE NOT (${plainNumberSql(kind)})) ` +
          `OR COALESCE(${storedCounterSql(kind)} NOT BETWEEN COALESCE(${topPlainNumberSql(kind)}, 0) AND ${MAX_DOCUMENT_SEQUENCE}, 1)`
        );
      })
      .join(" OR "),
  };
}

// Run at every start once the counter tables exist: a counter never stays below the documents of
// its kind, and a value outside the counter range is dropped. Every number and counter is read in
// one query and only a counter that changes is written; when that read fails, each kind is read
// and written on its own, as a failing update rejects.
export async function resyncSalesDocumentCounters(executor: Executor = getDatabase()): Promise<void> {
  const target = (stored: number, max: number) => Math.max(stored <= MAX_DOCUMENT_SEQUENCE ? stored : 0, max);
  const write = (kind: SalesDocumentKind, value: number) =>
    executor.execute(`UPDATE ${salesKind(kind).counterTable} SET last_number = ? WHERE id = 1`, [value]);
  let read: SalesNumbersRead | undefined;
  try {
    read = await executor.transaction((own) => readSalesNumbers(salesDocumentKinds, own));
  } catch {
    read = undefined;
  }
  for (const kind of salesDocumentKinds) {
    if (!read) {
      const max = await maxExistingSalesNumber(kind, executor);
      await write(kind, target(await readLastNumberOrZero(salesKind(kind).counterTable, executor), max));
      continue;
    }
    const stored = read.stored.get(kind) ?? null;
    const value = target(stored ?? 0, read.max.get(kind) ?? 0);
    // A missing row takes no update either way.
    if (stored !== null && stored !== value) await write(kind, value);
  }
}

// ---- Stock counters ----

export async function ensureStockCounterTable(kind: StockDocumentKind, executor: Executor = getDatabase()): Promise<void> {
  const { counterTable } = stockKind(kind);
  await executor.transaction((tx) => ensureCounterTable(counterTable, tx));
}

async function readMaxStockGroupNumber(kind: StockDocumentKind, executor: Executor): Promise<number> {
  const rows = await executor.select<{ max_number: number | null }>(
    "SELECT MAX(COALESCE(doc_number, id)) AS max_number FROM stock_movement_groups WHERE type = ?",
    [stockKind(kind).groupType],
  );
  return Number(rows[0]?.max_number ?? 0) || 0;
}

// The largest number among the kind's movement groups; 0 when there is none or the read fails.
export async function maxStockGroupNumber(kind: StockDocumentKind, executor: Executor = getDatabase()): Promise<number> {
  try {
    return await executor.transaction((own) => readMaxStockGroupNumber(kind, own));
  } catch {
    return 0;
  }
}

// Draws the next number of the kind; unlike the sales counters, every draw moves past the largest
// existing group number.
export async function nextStockDocumentNumber(kind: StockDocumentKind, executor: Executor = getDatabase()): Promise<number> {
  const { counterTable } = stockKind(kind);
  return executor.transaction(async (tx) => {
    await ensureCounterTable(counterTable, tx);
    const max = await maxStockGroupNumber(kind, tx);
    await tx.execute(`UPDATE ${counterTable} SET last_number = MAX(last_number, ?) + 1 WHERE id = 1`, [max]);
    const last = await readLastNumber(counterTable, tx);
    if (last === null) throw new Error(`Compteur document (${counterTable}) manquant.`);
    return last;
  });
}

// Gives a deleted group's number back when it is the last one drawn. Never fails.
export async function releaseStockDocumentNumber(
  kind: StockDocumentKind,
  number: number | null | undefined,
  executor: Executor = getDatabase(),
): Promise<void> {
  const tables = stockKinds[kind];
  if (tables && typeof number === "number") await releaseNumber(tables.counterTable, number, executor);
}

// Sets the number the next draw answers. Stock numbers have no unique constraint, so when the
// existing maximum cannot be read the change is refused rather than checked against 0.
export async function setNextStockDocumentNumber(
  kind: StockDocumentKind,
  next: number,
  executor: Executor = getDatabase(),
): Promise<void> {
  checkNextNumber(next);
  const { counterTable, label } = stockKind(kind);
  let max: number;
  try {
    max = await readMaxStockGroupNumber(kind, executor);
  } catch {
    throw new Error(`Impossible de lire les numéros de ${label} existants : le prochain numéro n'a pas été modifié.`);
  }
  await storeNextNumber(counterTable, label, next, max, executor);
}

export async function getStockDocumentCounterInfo(
  kind: StockDocumentKind,
  executor: Executor = getDatabase(),
): Promise<DocumentCounterInfo> {
  await ensureStockCounterTable(kind, executor);
  const currentLastNumber = (await readLastNumber(stockKind(kind).counterTable, executor)) ?? 0;
  // Rejects when the groups cannot be read, as the sales counters' info does.
  return { currentLastNumber, nextNumber: currentLastNumber + 1, maxExistingSuffix: await readMaxStockGroupNumber(kind, executor) };
}
