// What must hold after any sequence of treasury operations, as a list of violations so that both
// the service tests and a page under test (in the browser) can check it:
// - each balance is its starting balance plus credits minus debits of its own rows;
// - every movement still has the record that caused it;
// - every invoice's stored paid amount and status are those of its counting payments;
// - every advance's applied amount is the sum of its allocations.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney, toMillimes } from "../../data/money";
import { computeInvoiceStatus } from "../../sales/services/invoiceStatus";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";

const signed = (list: { movement_type: string; amount: number }[]) =>
  roundMoney(list.reduce((sum, m) => sum + (m.movement_type === "credit" ? m.amount : -m.amount), 0));

export async function findTreasuryViolations(db: Executor = getDatabase()): Promise<string[]> {
  const violations: string[] = [];
  const [setting] = await db.select<{ value: string }>("SELECT value FROM company_settings WHERE key = 'caisse_starting_balance'");
  const cash = await db.select<{ movement_type: string; amount: number }>("SELECT movement_type, amount FROM caisse_movements");
  const expectedCash = roundMoney((Number.parseFloat(setting?.value ?? "0") || 0) + signed(cash));
  const cashBalance = await getCaisseBalance(db);
  if (cashBalance !== expectedCash) violations.push(`cash balance ${cashBalance}, movements give ${expectedCash}`);

  for (const account of await db.select<{ id: number; starting_balance: number }>("SELECT id, starting_balance FROM bank_accounts")) {
    const movements = await db.select<{ movement_type: string; amount: number }>(
      "SELECT movement_type, amount FROM bank_account_movements WHERE bank_account_id = ?",
      [account.id],
    );
    const expected = roundMoney(account.starting_balance + signed(movements));
    const balance = await getBankAccountBalance(account.id, db);
    if (balance !== expected) violations.push(`bank account ${account.id} balance ${balance}, movements give ${expected}`);
  }

  for (const table of ["caisse_movements", "bank_account_movements"]) {
    const orphans = await db.select<{ id: number; source: string }>(
      `SELECT m.id, m.source FROM ${table} m
       WHERE (m.reglement_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM reglements r WHERE r.id = m.reglement_id))
          OR (m.depense_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM depenses d WHERE d.id = m.depense_id))
          OR (m.portefeuille_item_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM portefeuille_items p WHERE p.id = m.portefeuille_item_id))
          OR (m.source = 'instrument_encaisse' AND m.portefeuille_item_id IS NULL)`,
    );
    for (const orphan of orphans) violations.push(`movement ${orphan.id} (${orphan.source}) of ${table} without its record`);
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
    const status = computeInvoiceStatus(invoice.total_amount, paid, invoice.status);
    if (toMillimes(invoice.paid_amount) !== toMillimes(paid) || invoice.status !== status) {
      violations.push(`invoice ${invoice.id}: stored ${invoice.paid_amount} ${invoice.status}, payments give ${paid} ${status}`);
    }
  }

  const advances = await db.select<{ id: number; amount_applied: number; allocated: number }>(
    `SELECT r.id, r.amount_applied, COALESCE((SELECT SUM(a.amount) FROM avance_allocations a WHERE a.avance_reglement_id = r.id), 0) AS allocated
     FROM reglements r WHERE r.type = 'avance'`,
  );
  for (const advance of advances) {
    if (toMillimes(advance.amount_applied) !== toMillimes(advance.allocated)) {
      violations.push(`advance ${advance.id}: applied ${advance.amount_applied}, allocations ${advance.allocated}`);
    }
  }
  return violations;
}
