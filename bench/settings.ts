// Settings page: the loads it starts at mount (settings, protections, warehouses, cash balance,
// document counters, bank accounts with balances) over 10,000 invoices, and their bridge round trips.
// Run: bench/run.sh settings
import { performance } from "node:perf_hooks";
import { isAccessPasswordEnabled, isAppPasswordEnabled } from "../ui/access";
import { loadCompanySettings } from "../ui/data/companySettings";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { loadCounterInfos } from "../ui/settings/services/documentCounters";
import { loadWarehouseSettings } from "../ui/settings/services/settingsSave";
import { getCaisseBalance, listBankAccountBalances } from "../ui/treasury/cash/balances";
import { listBankAccounts } from "../ui/treasury/cash/bankAccounts";
import { startHost } from "../tests/support/host";

const SERIES = "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)";
const RUNS = 7;

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(`${SERIES} INSERT INTO clients (id, societe, nom) SELECT n, 'Client ' || n, 'Gérant' FROM seq`, [200]);
  await db.execute(
    `${SERIES} INSERT INTO invoices (document_number, client_id, date, total_amount) ` +
      "SELECT 'FC-' || printf('%05d', n), 1 + n % 200, '2024-01-01', 119 FROM seq",
    [10_000],
  );
  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const times: number[] = [];
  let trips = 0;
  for (let run = 0; run < RUNS; run++) {
    calls = 0;
    const started = performance.now();
    await Promise.all([
      loadCompanySettings(),
      isAppPasswordEnabled(),
      isAccessPasswordEnabled(),
      loadWarehouseSettings(),
      getCaisseBalance(),
      loadCounterInfos(),
      listBankAccounts().then(() => listBankAccountBalances()),
    ]);
    times.push(performance.now() - started);
    trips = calls;
  }
  const median = [...times].sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  console.log(`settings page loads over 10,000 invoices: median ${median.toFixed(1)} ms (goal < 500 ms), ${trips} bridge round trips`);
} finally {
  await host.stop();
}
