// Receipts and transfers: the lists of their pages over many rows. Fills a fresh data folder by
// bulk SQL with N receipts (one in three by cheque, with its instrument in the portfolio, partly
// deposited) and M transfers with their legs, then times the receipts list opened, and the transfers history
// with the balances the transfers page reads after it. The receipts list is timed with and without
// the index on the receipts' date, in turn.
// Run: bench/run.sh treasury
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { getBankAccountBalance, getCaisseBalance } from "../ui/treasury/cash/balances";
import { listBankAccounts } from "../ui/treasury/cash/bankAccounts";
import { openedList } from "../ui/data/testing/listedRows";
import { listRecettes } from "../ui/treasury/receipts/recettes";
import { listTreasuryTransfers } from "../ui/treasury/transfers/treasuryTransfers";

const SERIES = `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)`;
const RECEIPTS = Number(process.env.BENCH_RECEIPTS ?? 10_000);
const TRANSFERS = Number(process.env.BENCH_TRANSFERS ?? 10_000);

async function median(run: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < 5; i++) {
    const started = performance.now();
    await run();
    times.push(performance.now() - started);
  }
  return times.sort((a, b) => a - b)[2];
}

const host = await startHost();
try {
  const db = await initDatabase();
  for (const name of ["Courant", "Épargne", "Dépôts"]) {
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, 'BIAT', '0001', 'Velmora', 'associe', 1000)`,
      [name],
    );
  }
  const day = "date('2024-01-01', '+' || (n % 365) || ' days')";
  const method = "CASE WHEN n % 10 < 3 THEN 'check' WHEN n % 10 < 6 THEN 'cash' ELSE 'transfer' END";
  await db.execute(
    `${SERIES} INSERT INTO recettes (id, date, libelle, montant, payment_method, bank_account_id)
     SELECT n, ${day}, 'Recette ' || n, 10 + n % 90, ${method}, CASE WHEN n % 10 >= 6 THEN 1 + n % 3 END FROM seq`,
    [RECEIPTS],
  );
  await db.execute(
    `INSERT INTO portefeuille_items (recette_id, type, reference, client_name, amount, payment_date, due_date, status, bank_account_id)
     SELECT id, 'check', 'CH-' || id, libelle, montant, date, date, CASE WHEN id % 2 = 0 THEN 'en_banque' ELSE 'en_portefeuille' END,
            CASE WHEN id % 2 = 0 THEN 1 + id % 3 END
     FROM recettes WHERE payment_method = 'check'`,
  );
  await db.execute(
    `INSERT INTO caisse_movements (date, amount, movement_type, source, recette_id) SELECT date, montant, 'credit', 'recette', id
     FROM recettes WHERE payment_method = 'cash'`,
  );
  await db.execute(
    `INSERT INTO bank_account_movements (bank_account_id, date, amount, movement_type, source, recette_id)
     SELECT bank_account_id, date, montant, 'credit', 'recette', id FROM recettes WHERE payment_method = 'transfer'`,
  );
  await db.execute(
    `${SERIES} INSERT INTO treasury_transfers (id, transfer_type, date, amount, to_bank_account_id)
     SELECT n, 'caisse_to_bank', ${day}, 5 + n % 50, 1 + n % 3 FROM seq`,
    [TRANSFERS],
  );
  await db.execute(
    `INSERT INTO caisse_movements (date, amount, movement_type, source, treasury_transfer_id)
     SELECT date, amount, 'debit', 'treasury_transfer', id FROM treasury_transfers`,
  );
  await db.execute(
    `INSERT INTO bank_account_movements (bank_account_id, date, amount, movement_type, source, treasury_transfer_id)
     SELECT to_bank_account_id, date, amount, 'credit', 'treasury_transfer', id FROM treasury_transfers`,
  );
  const [{ instruments }] = await db.select<{ instruments: number }>("SELECT COUNT(*) AS instruments FROM portefeuille_items");

  // With the index on the receipts' date and without it, in turn: three rounds of five runs each.
  const withIndex: number[] = [];
  const withoutIndex: number[] = [];
  for (let round = 0; round < 3; round++) {
    await db.execute("DROP INDEX idx_recettes_date");
    withoutIndex.push(await median(() => openedList(listRecettes())));
    await db.execute("CREATE INDEX idx_recettes_date ON recettes (date)");
    withIndex.push(await median(() => openedList(listRecettes())));
  }
  const receipts = [...withIndex].sort((a, b) => a - b)[1];
  const unindexed = [...withoutIndex].sort((a, b) => a - b)[1];
  console.log(
    `receipts list, ${RECEIPTS} receipts with ${instruments} instruments: median ${receipts.toFixed(1)} ms (goal < 300 ms); ` +
      `without the date index, in turn: ${unindexed.toFixed(1)} ms`,
  );

  const accounts = await listBankAccounts();
  const history = await median(async () => {
    await openedList(listTreasuryTransfers());
    await getCaisseBalance();
    await Promise.all(accounts.map((account) => getBankAccountBalance(account.id)));
  });
  console.log(`transfers history and balances, ${TRANSFERS} transfers: median ${history.toFixed(1)} ms (goal < 300 ms)`);
} finally {
  await host.stop();
}
