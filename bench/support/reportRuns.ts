// Run by bench/reports.ts in a process of its own (the data layer starts once per process), on a
// copy of a busy shop's folder (BENCH_SHOP_HOME), from this tree or from a copy of an earlier
// commit's (the reference, whose builders are the oracle): every report of the reports page for the
// year BENCH_YEAR and for all dates (for "Fiche client", the client named BENCH_CLIENT), each built
// BENCH_ROUNDS times through the bridge as the page builds it, with the filters the page sends.
// Writes to BENCH_OUT, as JSON, each report's result (the last round's) and where its time went
// (medians of the rounds): the whole build; the bridge, while one statement at least was under way;
// SQLite's own work on those statements (each one's every column of every row computed, one row sent
// back); the statements' count and the bytes of their answers. The rest of the build is the page's
// own work (valuing, records, the rows of the result).
// Only the services that every version of the reports has are used here.
import { writeFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { startHost } from "../../tests/support/host";
import { getDatabase } from "../../ui/data/handles";
import { initDatabase } from "../../ui/data/init";
import { setTransport, type InvokeArgs } from "../../ui/host/invoke";
import { reportGroups, type ReportFilters, type ReportKind, type ReportResult } from "../../ui/reports/services/catalogue";
import { getReport } from "../../ui/reports/services/getReport";
import { median } from "./stats";

export interface ReportCosts {
  totalMs: number;
  bridgeMs: number;
  sqliteMs: number;
  statements: number;
  bytes: number;
}

export interface ReportCase {
  kind: ReportKind;
  period: string; // the year, or "" for all dates
  result: ReportResult;
  costs: ReportCosts;
}

interface Statement {
  db: unknown; // the file it was sent to
  query: string;
  values: unknown[];
  answer: string;
}

const home = process.env.BENCH_SHOP_HOME;
const out = process.env.BENCH_OUT;
const year = process.env.BENCH_YEAR ?? "";
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
if (!home || !out || !year) throw new Error("BENCH_SHOP_HOME, BENCH_OUT and BENCH_YEAR are needed");

const host = await startHost({ home, keepFolder: true });
try {
  await initDatabase();
  const db = getDatabase();
  const [client] = await db.select<{ id: number }>("SELECT id FROM clients WHERE TRIM(societe) = ? OR nom = ? ORDER BY id LIMIT 1", [
    process.env.BENCH_CLIENT ?? "",
    process.env.BENCH_CLIENT ?? "",
  ]);

  // The bridge's busy time: from the first statement sent to the last answered of each burst.
  let outstanding = 0;
  let busySince = 0;
  let busyMs = 0;
  let sent: Statement[] = [];
  setTransport({
    ...host.transport,
    async send(cmd: string, args: InvokeArgs, streamed?: boolean) {
      if (outstanding++ === 0) busySince = performance.now();
      try {
        const answer = await host.transport.send(cmd, args, streamed);
        if (cmd === "plugin:sql|select") sent.push({ db: args.db, query: String(args.query), values: (args.values as unknown[]) ?? [], answer });
        return answer;
      } finally {
        if (--outstanding === 0) busyMs += performance.now() - busySince;
      }
    },
  });

  // SQLite's work on a statement: every column of every row computed (their lengths summed), in the
  // statement's own order (a LIMIT keeps its sort), one row sent back; sent past the count above.
  const columnsOf = (answer: string): string[] => {
    const match = /"columns":\s*(\[[^\]]*\])/.exec(answer);
    return match ? (JSON.parse(match[1]) as string[]) : [];
  };
  const sqliteMs = async ({ db: file, query, values, answer }: Statement): Promise<number> => {
    const columns = columnsOf(answer);
    if (columns.length === 0) return 0;
    const lengths = columns.map((column) => `SUM(length(q."${column.replaceAll('"', '""')}"))`).join(" + ");
    const times: number[] = [];
    for (let run = 0; run < 3; run++) {
      const started = performance.now();
      await host.transport.send("plugin:sql|select", { db: file, query: `SELECT COUNT(*) AS n, ${lengths} AS size FROM (${query} LIMIT -1) AS q`, values });
      times.push(performance.now() - started);
    }
    return median(times);
  };

  const cases: ReportCase[] = [];
  for (const period of [year, ""]) {
    for (const kind of reportGroups.flatMap((group) => group.kinds)) {
      const filters: ReportFilters = {
        dateFrom: period ? `${period}-01-01` : null,
        dateTo: period ? `${period}-12-31` : null,
        categories: null,
        articleType: "all",
        warehouseId: null,
        employeeIds: null,
        clientId: kind === "fiche_client" ? (client?.id ?? null) : null,
      };
      const figures: { totalMs: number; bridgeMs: number }[] = [];
      let result: ReportResult = { columns: [], rows: [] };
      for (let round = 0; round < rounds; round++) {
        sent = [];
        busyMs = 0;
        const started = performance.now();
        result = await getReport(kind, filters);
        figures.push({ totalMs: performance.now() - started, bridgeMs: busyMs });
      }
      const statements = sent;
      let sqlite = 0;
      for (const statement of statements) sqlite += await sqliteMs(statement);
      const costs: ReportCosts = {
        totalMs: median(figures.map((figure) => figure.totalMs)),
        bridgeMs: median(figures.map((figure) => figure.bridgeMs)),
        sqliteMs: sqlite,
        statements: statements.length,
        bytes: statements.reduce((sum, statement) => sum + statement.answer.length, 0),
      };
      cases.push({ kind, period, result, costs });
      console.log(`  ${kind} ${period || "all dates"}: ${result.rows.length} rows, ${costs.totalMs.toFixed(0)} ms`);
    }
  }
  writeFileSync(out, JSON.stringify(cases));
} finally {
  await host.stop();
}
