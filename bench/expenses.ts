// The expenses page's list and the Excel export over 10,000 expenses, in browser mode (Node talks
// to the host over loopback HTTP as the page does). Counts the bridge round trips of one list load
// and times building plus writing the workbook through the scripted save dialog.
// Run: bench/run.sh expenses
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { buildWorkbooksInThread } from "../ui/app/testing/workbooksInThread";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { listedRows, openedList } from "../ui/data/testing/listedRows";
import { listExpenses } from "../ui/treasury/expenses/expenses";
import { exportExpensesToExcel } from "../ui/treasury/expenses/expenseWorkbook";


// Node has no web worker: the workbook is built in this thread (bench/exports.ts times the worker).
buildWorkbooksInThread();

const COUNT = Number(process.env.BENCH_EXPENSES ?? 10_000);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const folder = mkdtempSync(join(tmpdir(), "velmora-bench-expenses-"));
const script = join(folder, "dialogs.json");
const host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
try {
  const db = await initDatabase();
  const { lastInsertId: account } = await db.execute(
    `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
     VALUES ('Compte courant', 'BIAT', '0001', 'Velmora', 'manager', 0)`,
  );
  await db.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
     INSERT INTO depenses (date, compte, libelle, partie_prenante, montant_ttc, valeur_tva, type_reglement, reference, bank_account_id)
     SELECT date('2024-01-01', '+' || (i % 700) || ' days'), CASE WHEN i % 2 THEN 'caisse' ELSE 'banque' END,
            'Dépense ' || (i % 40), 'Partie ' || (i % 90), (i % 500) + 0.125, 0,
            CASE WHEN i % 2 THEN 'cash' ELSE 'transfer' END, 'R-' || i, CASE WHEN i % 2 THEN NULL ELSE ? END FROM n`,
    [COUNT, account],
  );

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const listTimes: number[] = [];
  const rows = await listedRows(listExpenses());
  for (let run = 0; run < 5; run++) {
    calls = 0;
    const started = performance.now();
    await openedList(listExpenses());
    listTimes.push(performance.now() - started);
  }
  console.log(`expense list opened, ${rows.length} rows: median ${median(listTimes).toFixed(1)} ms (goal < 300 ms), ${calls} bridge round trip(s)`);

  const exportTimes: number[] = [];
  let size = 0;
  for (let run = 0; run < 3; run++) {
    const path = join(folder, `export-${run}.xlsx`);
    writeFileSync(script, JSON.stringify([{ dialog: "save", answer: path }]));
    const started = performance.now();
    await exportExpensesToExcel(rows, "2024-01-01", "2025-12-31");
    exportTimes.push(performance.now() - started);
    size = statSync(path).size;
  }
  console.log(`expense export, ${rows.length} rows (${(size / 1024).toFixed(0)} KiB): median ${median(exportTimes).toFixed(0)} ms (goal < 3000 ms)`);
} finally {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
}
