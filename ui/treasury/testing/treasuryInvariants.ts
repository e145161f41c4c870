// What must hold after any sequence of treasury operations, as a list of violations so that both
// the service tests and a page under test (in the browser) can check it:
// - each balance is its starting balance plus credits minus debits of its own rows;
// - every movement still has the record that caused it, and every instrument its receipt;
// - every treasury transfer has exactly its two legs: the debit where the money leaves, the credit
//   where it arrives, each of its date and amount;
// - every invoice's stored paid amount and status are those of its counting payments;
// - every advance's applied amount is the sum of its allocations.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney, toMillimes } from "../../data/money";
import { computeInvoiceStatus } from "../../data/invoiceStatus";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";

// Credits less debits, each movement as its statement line shows it.
const signed = (list: { movement_type: string; amount: number }[]) =>
  list.reduce((sum, m) => roundMoney(sum + (m.movement_type === "credit" ? roundMoney(m.amount) : -roundMoney(m.amount))), 0);

export async function findTreasuryViolations(db: Executor = getDatabase()): Promise<string[]> {
  const violations: string[] = [];
  const [setting] = await db.select<{ value: string }>("SELECT value FROM company_settings WHERE key = 'caisse_starting_balance'");
  const cash = await db.select<{ movement_type: string; amount: number }>("SELECT movement_type, amount FROM caisse_movements");
  const expectedCash = roundMoney(roundMoney(Number.parseFloat(setting?.value ?? "0") || 0) + signed(cash));
  const cashBalance = await getCaisseBalance(db);
  if (cashBalance !== expectedCash) violations.push(`cash balance ${cashBalance}, movements give ${expectedCash}`);

  for (const account of await db.select<{ id: number; starting_balance: number }>("SELECT id, starting_balance FROM bank_accounts")) {
    const movements = await db.select<{ movement_type: string; amount: number }>(
      "SELECT movement_type, amount FROM bank_account_movements WHERE bank_account_id = ?",
      [account.id],
    );
    const expected = roundMoney(roundMoney(account.starting_balance) + signed(movements));
    const balance = await getBankAccountBalance(account.id, db);
    if (balance !== expected) violations.push(`bank account ${account.id} balance ${balance}, movements give ${expected}`);
  }

  for (const table of ["caisse_movements", "bank_account_movements"]) {
    const orphans = await db.select<{ id: number; source: string }>(
      `SELECT m.id, m.source FROM ${table} m
       WHERE (m.reglement_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM reglements r WHERE r.id = m.reglement_id))
          OR (m.depense_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM depenses d WHERE d.id = m.depense_id))
          OR (m.portefeuille_item_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM portefeuille_items p WHERE p.id = m.portefeuille_item_id))
          OR (m.recette_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM recettes r WHERE r.id = m.recette_id))
          OR (m.treasury_transfer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM treasury_transfers t WHERE t.id = m.treasury_transfer_id))
          OR (m.source = 'instrument_encaisse' AND m.portefeuille_item_id IS NULL)`,
    );
    for (const orphan of orphans) violations.push(`movement ${orphan.id} (${orphan.source}) of ${table} without its record`);
  }

  const orphanInstruments = await db.select<{ id: number }>(
    "SELECT p.id FROM portefeuille_items p WHERE p.recette_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM recettes r WHERE r.id = p.recette_id)",
  );
  for (const orphan of orphanInstruments) violations.push(`instrument ${orphan.id} without its receipt`);

  violations.push(...(await findTransferLegViolations(db)));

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

// A leg as "table movement_type account date millimes", so that a transfer's legs compare as text.
const legText = (table: string, movementType: string, account: number | null, date: string, amount: number) =>
  `${table} ${movementType} ${account ?? "-"} ${date} ${toMillimes(amount)}`;

async function findTransferLegViolations(db: Executor): Promise<string[]> {
  const transfers = await db.select<{
    id: number;
    transfer_type: string;
    date: string;
    amount: number;
    from_bank_account_id: number | null;
    to_bank_account_id: number | null;
  }>("SELECT id, transfer_type, date, amount, from_bank_account_id, to_bank_account_id FROM treasury_transfers");
  const legs = await db.select<{ transfer: number; tbl: string; movement_type: string; account: number | null; date: string; amount: number }>(
    `SELECT treasury_transfer_id AS transfer, 'caisse' AS tbl, movement_type, NULL AS account, date, amount FROM caisse_movements
       WHERE treasury_transfer_id IS NOT NULL
     UNION ALL
     SELECT treasury_transfer_id, 'bank', movement_type, bank_account_id, date, amount FROM bank_account_movements
       WHERE treasury_transfer_id IS NOT NULL`,
  );
  const byTransfer = new Map<number, string[]>();
  for (const leg of legs) {
    const text = legText(leg.tbl, leg.movement_type, leg.account, leg.date, leg.amount);
    byTransfer.set(leg.transfer, [...(byTransfer.get(leg.transfer) ?? []), text]);
  }

  const violations: string[] = [];
  for (const t of transfers) {
    const from = t.from_bank_account_id;
    const to = t.to_bank_account_id;
    const debit = t.transfer_type === "caisse_to_bank" ? legText("caisse", "debit", null, t.date, t.amount) : legText("bank", "debit", from, t.date, t.amount);
    const credit = t.transfer_type === "bank_to_caisse" ? legText("caisse", "credit", null, t.date, t.amount) : legText("bank", "credit", to, t.date, t.amount);
    const expected = [debit, credit].sort();
    const actual = (byTransfer.get(t.id) ?? []).sort();
    if (JSON.stringify(actual) !== JSON.stringify(expected)) {
      violations.push(`transfer ${t.id} (${t.transfer_type}) has legs [${actual.join("; ")}], expected [${expected.join("; ")}]`);
    }
  }
  return violations;
}
