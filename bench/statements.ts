// The three statements over a period of 20,000 mixed movements, in browser mode (Node talks to
// the host over loopback HTTP as the page does): build times, the bridge round trips of one build,
// and the workbook built and written through the scripted save dialog.
// Run: bench/run.sh statements
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { buildWorkbooksInThread } from "../ui/app/testing/workbooksInThread";
import { initDatabase } from "../ui/data/init";
import { setTransport } from "../ui/host/invoke";
import { buildAllBanksStatement, buildBankStatement, buildCaisseStatement, type StatementResult } from "../ui/treasury/statements/statements";
import { exportStatementToExcel } from "../ui/treasury/statements/statementWorkbook";


// Node has no web worker: the workbook is built in this thread (bench/exports.ts times the worker).
buildWorkbooksInThread();

const COUNT = Number(process.env.BENCH_MOVEMENTS ?? 20_000);
const SERIES = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)";
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const folder = mkdtempSync(join(tmpdir(), "velmora-bench-statements-"));
const script = join(folder, "dialogs.json");
const host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
try {
  const db = await initDatabase();
  for (const name of ["Courant", "Épargne"]) {
    await db.execute(
      `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
       VALUES (?, 'BIAT', '0001', 'Velmora', 'associe', 1000)`,
      [name],
    );
  }
  const day = "date('2024-01-01', '+' || (i % 365) || ' days')";
  // One linked record of each kind per movement, so every lookup carries thousands of keys.
  await db.execute("INSERT INTO clients (societe, nom) VALUES ('Société Alpha', 'Ali')");
  await db.execute(
    `${SERIES} INSERT INTO reglements (id, client_id, type, amount, date, payment_method, reference) SELECT i, 1, 'reglement_facture', 10, ${day}, 'check', 'CH-' || i FROM n`,
    [COUNT],
  );
  await db.execute(
    "INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date) SELECT id, 'check', reference, 'Ali', 10, date, date FROM reglements WHERE id % 5 = 4",
  );
  await db.execute("INSERT INTO depenses (id, date, compte, libelle, montant_ttc, type_reglement) SELECT id, date, 'caisse', 'Dépense', 10, 'cash' FROM reglements");
  await db.execute("INSERT INTO recettes (id, date, libelle, montant, payment_method, reference) SELECT id, date, 'Recette', 10, 'transfer', 'R' || id FROM reglements");
  await db.execute(
    "INSERT INTO treasury_transfers (id, transfer_type, date, amount, from_bank_account_id, to_bank_account_id) SELECT id, 'bank_to_bank', date, 10, 1, 2 FROM reglements",
  );
  const source = "CASE id % 5 WHEN 0 THEN 'reglement_facture' WHEN 1 THEN 'depense' WHEN 2 THEN 'recette' WHEN 3 THEN 'treasury_transfer' ELSE 'instrument_encaisse' END";
  const links = `CASE WHEN id % 5 IN (0, 4) THEN id END, CASE WHEN id % 5 = 1 THEN id END, CASE WHEN id % 5 = 2 THEN id END,
    CASE WHEN id % 5 = 3 THEN id END, CASE WHEN id % 2 = 0 THEN 'credit' ELSE 'debit' END`;
  const columns = "date, amount, source, reglement_id, depense_id, recette_id, treasury_transfer_id, movement_type";
  await db.execute(`INSERT INTO caisse_movements (${columns}) SELECT date, 10, ${source}, ${links} FROM reglements`);
  await db.execute(`INSERT INTO bank_account_movements (bank_account_id, ${columns}) SELECT 1 + id % 2, date, 10, ${source}, ${links} FROM reglements`);

  let calls = 0;
  setTransport({
    send: (cmd, args) => {
      calls += 1;
      return host.transport.send(cmd, args);
    },
  });
  const builds: [string, () => Promise<StatementResult>][] = [
    ["cash", () => buildCaisseStatement("2024-01-01", "2024-12-31")],
    ["one account", () => buildBankStatement(1, "2024-01-01", "2024-12-31")],
    ["all accounts", () => buildAllBanksStatement("2024-01-01", "2024-12-31")],
  ];
  let all: StatementResult | undefined;
  for (const [name, build] of builds) {
    const times: number[] = [];
    let result = await build();
    for (let run = 0; run < 5; run++) {
      calls = 0;
      const started = performance.now();
      result = await build();
      times.push(performance.now() - started);
    }
    all = result;
    console.log(`${name} statement, ${result.lines.length} lines: median ${median(times).toFixed(0)} ms (goal < 500 ms), ${calls} bridge round trip(s)`);
  }

  const exportTimes: number[] = [];
  let size = 0;
  for (let run = 0; run < 3; run++) {
    const path = join(folder, `export-${run}.xlsx`);
    writeFileSync(script, JSON.stringify([{ dialog: "save", answer: path }]));
    const started = performance.now();
    await exportStatementToExcel(all!, true, "relevé des ccb.xlsx");
    exportTimes.push(performance.now() - started);
    size = statSync(path).size;
  }
  console.log(`all-accounts workbook, ${all!.lines.length} lines (${(size / 1024).toFixed(0)} KiB): median ${median(exportTimes).toFixed(0)} ms (goal < 3000 ms)`);
} finally {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
}
