// A real host with a fully initialised data layer for the treasury tests, small builders for the
// rows the services start from, and the checks that every scenario ends with.
import { afterAll, beforeAll, beforeEach, expect } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import { roundMoney, toMillimes } from "../../data/money";
import { dumpDatabase } from "../../data/testing/snapshot";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import { failureText } from "../values";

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

export async function addSupplierInvoice(db: Executor, total: number, paid: number, status = "recorded"): Promise<number> {
  const supplier = (await db.execute("INSERT INTO fournisseurs (societe) VALUES ('Fournisseur X')")).lastInsertId;
  return (
    await db.execute(
      "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, total_amount, paid_amount, status) VALUES ('FF-12', ?, '2024-03-01', ?, ?, ?)",
      [supplier, total, paid, status],
    )
  ).lastInsertId;
}

export async function setCaisseStartingBalance(db: Executor, value: string): Promise<void> {
  await db.execute(
    "INSERT INTO company_settings (key, value) VALUES ('caisse_starting_balance', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [value],
  );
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

// What must hold after any sequence of treasury operations:
// - each balance is its starting balance plus credits minus debits of its own rows;
// - every movement still has the record that caused it;
// - every invoice's stored paid amount and status are those of its counting payments;
// - every advance's applied amount is the sum of its allocations.
export async function expectTreasuryConsistent(db: Executor): Promise<void> {
  const signed = (list: { movement_type: string; amount: number }[]) =>
    roundMoney(list.reduce((sum, m) => sum + (m.movement_type === "credit" ? m.amount : -m.amount), 0));

  const [setting] = await db.select<{ value: string }>("SELECT value FROM company_settings WHERE key = 'caisse_starting_balance'");
  const cash = await db.select<{ movement_type: string; amount: number }>("SELECT movement_type, amount FROM caisse_movements");
  expect(await getCaisseBalance(db)).toBe(roundMoney((Number.parseFloat(setting?.value ?? "0") || 0) + signed(cash)));

  for (const account of await db.select<{ id: number; starting_balance: number }>("SELECT id, starting_balance FROM bank_accounts")) {
    const movements = await db.select<{ movement_type: string; amount: number }>(
      "SELECT movement_type, amount FROM bank_account_movements WHERE bank_account_id = ?",
      [account.id],
    );
    expect(await getBankAccountBalance(account.id, db)).toBe(roundMoney(account.starting_balance + signed(movements)));
  }

  for (const table of ["caisse_movements", "bank_account_movements"]) {
    const orphans = await db.select(
      `SELECT m.id, m.source FROM ${table} m
       WHERE (m.reglement_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM reglements r WHERE r.id = m.reglement_id))
          OR (m.depense_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM depenses d WHERE d.id = m.depense_id))
          OR (m.portefeuille_item_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM portefeuille_items p WHERE p.id = m.portefeuille_item_id))
          OR (m.source = 'instrument_encaisse' AND m.portefeuille_item_id IS NULL)`,
    );
    expect(orphans, `movements of ${table} without their record`).toEqual([]);
  }

  const invoices = await db.select<{ id: number; total_amount: number; paid_amount: number; status: string }>(
    "SELECT id, total_amount, paid_amount, status FROM invoices",
  );
  for (const invoice of invoices) {
    const payments = await db.select<{ amount: number }>(
      "SELECT amount FROM reglements WHERE invoice_id = ? AND COALESCE(counts_for_invoice, 1) = 1 AND type != 'avance'",
      [invoice.id],
    );
    const paid = roundMoney(payments.reduce((sum, p) => sum + p.amount, 0));
    const status = toMillimes(paid) >= toMillimes(invoice.total_amount) ? "paid" : toMillimes(paid) > 0 ? "partially_paid" : "unpaid";
    expect({ id: invoice.id, paid: invoice.paid_amount, status: invoice.status }).toEqual({ id: invoice.id, paid, status });
  }

  const advances = await db.select<{ id: number; amount_applied: number; allocated: number }>(
    `SELECT r.id, r.amount_applied, COALESCE((SELECT SUM(a.amount) FROM avance_allocations a WHERE a.avance_reglement_id = r.id), 0) AS allocated
     FROM reglements r WHERE r.type = 'avance'`,
  );
  for (const advance of advances) expect(roundMoney(advance.amount_applied)).toBe(roundMoney(advance.allocated));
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
