// The staff pages in browser mode (Node talks to the host over loopback HTTP as the page does),
// over 5,000 employees of whom 300 are active, each active one with a year of presence and a
// monthly salary payment: the day sheet, the monthly summary (one presence query per employee, so
// its round trips grow with the staff) and a search of the employees page. Counts the bridge
// round trips of each.
// Run: bench/run.sh staff
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { listEmployees } from "../ui/staff/services/employees";
import { getDailyPresence, getMonthlyPresenceSummary } from "../ui/staff/services/presence";

const SERIES = `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)`;
const EMPLOYEES = Number(process.env.BENCH_EMPLOYEES ?? 5_000);
const ACTIVE = Number(process.env.BENCH_ACTIVE_EMPLOYEES ?? 300);
const RUNS = 5;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const host = await startHost();
try {
  const db = await initDatabase();
  await db.execute(
    `${SERIES} INSERT INTO employees (id, first_name, last_name, cin, phone, email, position, salary_base, salary_period, hire_date, is_active)
     SELECT n, 'Prénom' || (n % 97), 'Nom' || printf('%05d', n), printf('%08d', 10000000 + n), '2' || printf('%07d', n),
            'e' || n || '@velmora.tn', CASE n % 3 WHEN 0 THEN 'Magasinier' WHEN 1 THEN 'Chauffeur' ELSE 'Vendeur' END,
            CASE WHEN n % 2 THEN 1200 ELSE 45 END, CASE WHEN n % 2 THEN 'monthly' ELSE 'daily' END, '2023-01-01',
            CASE WHEN n <= ? THEN 1 ELSE 0 END
     FROM seq`,
    [EMPLOYEES, ACTIVE],
  );
  await db.execute(
    `${SERIES} INSERT INTO employee_presence (employee_id, date, status)
     SELECT e.id, date('2024-01-01', '+' || (n - 1) || ' days'),
            CASE (e.id + n) % 10 WHEN 0 THEN 'absent' WHEN 1 THEN 'late' ELSE 'present' END
     FROM seq, employees e WHERE e.is_active = 1`,
    [366],
  );
  await db.execute(
    `${SERIES} INSERT INTO depenses (date, compte, libelle, partie_prenante, montant_ttc, valeur_tva, type_reglement, type_depense)
     SELECT printf('2024-%02d-28', n), 'caisse', 'Salaire', e.first_name || ' ' || e.last_name, 500, 0, 'cash', 'salaire'
     FROM seq, employees e WHERE e.is_active = 1`,
    [12],
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const time = async (label: string, goal: number, run: () => Promise<unknown[]>) => {
    let rows = 0;
    const times: number[] = [];
    await run();
    for (let i = 0; i < RUNS; i++) {
      calls = 0;
      const started = performance.now();
      rows = (await run()).length;
      times.push(performance.now() - started);
    }
    console.log(`${label}, ${rows} rows: median ${median(times).toFixed(1)} ms (goal < ${goal} ms), ${calls} bridge round trip(s)`);
  };

  await time(`day sheet, ${ACTIVE} active employees`, 100, () => getDailyPresence("2024-06-12"));
  await time(`monthly summary, ${ACTIVE} active employees`, 500, () => getMonthlyPresenceSummary("2024-06"));
  // The summary's cost is its round trips: as many empty selects, one after another, beside it.
  await time(`${ACTIVE + 2} one-row selects in a row (round-trip floor of the summary)`, 500, async () => {
    for (let i = 0; i < ACTIVE + 2; i++) await db.select("SELECT 1");
    return [];
  });
  await time(`employee search "nom0", ${EMPLOYEES} employees`, 100, () => listEmployees({ search: "nom0" }));
  await time(`employee search "zzz" (no match), ${EMPLOYEES} employees`, 100, () => listEmployees({ search: "zzz" }));
} finally {
  await host.stop();
}
