// A real host with a fully initialised data layer for the treasury tests, small builders for the
// rows the services start from, and the checks that every scenario ends with.
import { afterAll, beforeAll, beforeEach, expect } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import { dumpDatabase } from "../../data/testing/snapshot";
import { failureText } from "../../host/failureText";
import { findTreasuryViolations } from "./treasuryInvariants";

// The main handle of the test's data layer, usable once the host of `withTreasuryHost` runs.
export const db: Executor = {
  execute: (sql, params) => getDatabase().execute(sql, params),
  select: <T>(sql: string, params?: unknown[]) => getDatabase().select<T>(sql, params),
  transaction: (fn) => getDatabase().transaction(fn),
};

// One real host for the test file, its data layer initialised once, the treasury emptied before
// each test.
export function withTreasuryHost(): void {
  let host: TestHost | undefined;
  beforeAll(async () => {
    host = await startHost();
    await initDatabase();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => resetTreasury(db));
}

// Tables emptied between tests, children before parents.
const RESET_TABLES = [
  "avance_allocations",
  "caisse_movements",
  "bank_account_movements",
  "credit_note_refunds",
  "portefeuille_items",
  "reglements",
  "depenses",
  "depense_libelles",
  "recettes",
  "treasury_transfers",
  "manual_releve_entries",
  "credit_notes",
  "invoices",
  "sales_orders",
  "supplier_invoices",
  "fournisseurs",
  "clients",
  "bank_accounts",
];

export async function resetTreasury(db: Executor): Promise<void> {
  await db.transaction(async (tx) => {
    for (const table of RESET_TABLES) await tx.execute(`DELETE FROM ${table}`);
    await tx.execute("DELETE FROM company_settings WHERE key = 'caisse_starting_balance'");
  });
}

export async function addClient(db: Executor, societe = "Société Alpha", nom = "Ali"): Promise<number> {
  return (await db.execute("INSERT INTO clients (societe, nom) VALUES (?, ?)", [societe, nom])).lastInsertId;
}

export async function addInvoice(db: Executor, clientId: number, total: number, number?: string): Promise<number> {
  const documentNumber = number ?? `FC-${String(Math.floor(Math.random() * 1e8)).padStart(5, "0")}`;
  return (
    await db.execute("INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES (?, ?, '2024-03-01', ?)", [
      documentNumber,
      clientId,
      total,
    ])
  ).lastInsertId;
}

export async function addBankAccount(db: Executor, name = "Compte A", startingBalance = 0, type = "associe"): Promise<number> {
  return (
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, 'BIAT', '0001', 'Velmora SARL', ?, ?)`,
      [name, type, startingBalance],
    )
  ).lastInsertId;
}

// An advance as the sales services record it (cash, counting, nothing applied).
export async function addAdvance(db: Executor, clientId: number, amount: number, date: string): Promise<number> {
  return (
    await db.execute(
      `INSERT INTO reglements (client_id, type, amount, date, payment_method, destination) VALUES (?, 'avance', ?, ?, 'cash', 'caisse')`,
      [clientId, amount, date],
    )
  ).lastInsertId;
}

export async function addSupplierInvoice(db: Executor, total: number, paid: number, status = "recorded", number = "FF-12"): Promise<number> {
  const supplier = (await db.execute("INSERT INTO fournisseurs (societe) VALUES ('Fournisseur X')")).lastInsertId;
  return (
    await db.execute(
      "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, total_amount, paid_amount, status) VALUES (?, ?, '2024-03-01', ?, ?, ?)",
      [number, supplier, total, paid, status],
    )
  ).lastInsertId;
}

export async function setCaisseStartingBalance(db: Executor, value: string): Promise<void> {
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES ('caisse_starting_balance', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [value],
  );
}

// The test handle with every select's text recorded, in order, for a look at its plan.
export function recordingSelects(): { recording: Executor; statements: string[] } {
  const statements: string[] = [];
  const recording: Executor = {
    execute: (sql, params) => db.execute(sql, params),
    transaction: (fn) => db.transaction(fn),
    select: (sql, params) => {
      statements.push(sql);
      return db.select(sql, params);
    },
  };
  return { recording, statements };
}

export async function rows<T = Record<string, unknown>>(db: Executor, sql: string, params: unknown[] = []): Promise<T[]> {
  return db.select<T>(sql, params);
}

export async function invoiceState(db: Executor, id: number): Promise<{ paid_amount: number; status: string }> {
  const [row] = await db.select<{ paid_amount: number; status: string }>("SELECT paid_amount, status FROM invoices WHERE id = ?", [
    id,
  ]);
  return row;
}

// What must hold after any sequence of treasury operations (see treasuryInvariants.ts).
export async function expectTreasuryConsistent(db: Executor): Promise<void> {
  expect(await findTreasuryViolations(db)).toEqual([]);
}

// Every row of every table and the sequences (the schema left out, so an injected trigger does
// not count as a change).
export async function dumpRows(db: Executor): Promise<Record<string, unknown>> {
  const { schema: _schema, ...data } = await dumpDatabase(db);
  return data;
}

// Runs `operation` with a trigger that makes the given write on `table` fail, expects it to reject,
// and expects the database to hold exactly what it held before.
export async function expectNothingWrittenWhenFailing(
  db: Executor,
  table: string,
  event: "INSERT" | "UPDATE" | "DELETE",
  operation: () => Promise<unknown>,
): Promise<void> {
  const before = await dumpRows(db);
  await db.execute(`CREATE TRIGGER injected_failure BEFORE ${event} ON ${table} BEGIN SELECT RAISE(ABORT, 'injected failure'); END`);
  try {
    const outcome = await operation().then(
      () => "resolved",
      (error: unknown) => failureText(error),
    );
    expect(outcome).toMatch(/injected failure/);
  } finally {
    await db.execute("DROP TRIGGER injected_failure");
  }
  expect(await dumpRows(db)).toEqual(before);
}
