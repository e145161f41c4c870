// The page of bench/window.ts: loaded in the window (under Xvfb) and in headless Chromium, it times
// `invoke` from inside the page with performance.now(): an empty invocation, a one-row select and a
// 10,000-row select, each also split into the transport (until the answer's text is in the page)
// and the parse (with the records made of a select's rows). It writes its medians to
// "bench-bridge.json" in the data folder, where the bench reads them.
import {
  httpTransport,
  invoke,
  setTransport,
  tokenFromAddress,
  webViewTransport,
  type Transport,
} from "../../ui/host/invoke";
import { writeTextFile } from "../../ui/host/fs";
import { Database } from "../../ui/data/database";
import { recordsOf } from "../../ui/data/selectRows";
import type { SelectAnswer } from "../../ui/host/commands";
import { MAIN_DATABASE_PATH } from "../../ui/data/handles";
import { ALL_ROWS_SQL, BENCH_ROWS, fillBenchRows, ONE_ROW_SQL } from "../support/benchRows";
import { median } from "../support/stats";

// WebKit's performance.now() ticks in whole milliseconds (Chromium's in 0.1 ms): short calls are
// timed in batches, and the figure is the median of the batches' means.
const BATCHES = 40;
const BATCH = 50;
const FULL_RUNS = 30;

// The transport the page's invoke would pick, kept here so that its stages can be timed alone.
const post = (globalThis as { __webshellPost?: (message: string) => Promise<unknown> }).__webshellPost;
const transport: Transport = post
  ? webViewTransport({ postMessage: post })
  : httpTransport({ baseUrl: location.origin, token: tokenFromAddress(location.hash) });
setTransport(transport);

async function timed(batch: number, batches: number, call: (i: number) => Promise<unknown>): Promise<number> {
  const means: number[] = [];
  for (let b = 0; b < batches; b++) {
    const t = performance.now();
    for (let i = 0; i < batch; i++) await call(b * batch + i);
    means.push((performance.now() - t) / batch);
  }
  return median(means);
}

// The same calls through the transport alone, then the answers' parse and records: where the time goes.
async function stages(batch: number, batches: number, cmd: string, args: (i: number) => Record<string, unknown>) {
  const transportTimes: number[] = [];
  const parseTimes: number[] = [];
  let bytes = 0;
  for (let b = 0; b < batches; b++) {
    const texts: string[] = [];
    const t = performance.now();
    for (let i = 0; i < batch; i++) texts.push(await transport.send(cmd, args(b * batch + i)));
    const received = performance.now();
    for (const text of texts) {
      const envelope = JSON.parse(text) as { value: unknown };
      if (cmd === "plugin:sql|select") recordsOf(envelope.value as SelectAnswer);
    }
    parseTimes.push((performance.now() - received) / batch);
    transportTimes.push((received - t) / batch);
    bytes = texts[0].length;
  }
  return { transport: median(transportTimes), parse: median(parseTimes), bytes };
}

async function run() {
  const db = await Database.load(MAIN_DATABASE_PATH);
  await fillBenchRows(db);
  const empty = await timed(BATCH, BATCHES, () => invoke("plugin:app|version"));
  const oneRow = await timed(BATCH, BATCHES, (i) => db.select(ONE_ROW_SQL, [1 + (i % BENCH_ROWS)]));
  const fullTable = await timed(1, FULL_RUNS, async () => {
    const rows = await db.select(ALL_ROWS_SQL);
    if (rows.length !== BENCH_ROWS) throw new Error(`expected ${BENCH_ROWS} rows, got ${rows.length}`);
  });
  const selectArgs = (query: string, values: unknown[]) => ({ db: db.path, query, values });
  const split = {
    empty: await stages(BATCH, BATCHES, "plugin:app|version", () => ({})),
    oneRow: await stages(BATCH, BATCHES, "plugin:sql|select", (i) => selectArgs(ONE_ROW_SQL, [1 + (i % BENCH_ROWS)])),
    fullTable: await stages(1, FULL_RUNS, "plugin:sql|select", () => selectArgs(ALL_ROWS_SQL, [])),
  };
  return { empty, oneRow, fullTable, split };
}

void run().then(
  (result) => writeTextFile("bench-bridge.json", JSON.stringify(result), { baseDir: "AppData" }),
  (error: unknown) =>
    writeTextFile("bench-bridge.json", JSON.stringify({ error: String(error) }), { baseDir: "AppData" }),
);
