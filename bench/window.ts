// The bridge timed from inside a page, in the window (WebKitGTK's script message handler, under
// Xvfb) and in browser mode (headless Chromium over loopback HTTP), side by side in one run, with
// the same statements run directly on SQLite in C++ on the window's file:
//   an empty invocation, and a one-row select (goal in the window < 0.3 ms), each the median of the
//   means of 40 batches of 50 calls (WebKit's clock in the page ticks in whole milliseconds);
//   the median of a 10,000-row select (goal within 4x of direct SQLite);
// each also split into the transport (until the answer's text is in the page) and its parse.
// The page is bench/window/bridgePage.ts, embedded in a benchmark build of the host.
// Run: bench/run.sh window
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../tests/support/browser";
import { startHost } from "../tests/support/host";
import { buildBridgeBench } from "./window/benchBuilds";
import { startWindow, takeResult } from "./window/windowHost";
import { directSqlite } from "./support/directSqlite";
import { loadAverage } from "./support/load";
import { plainFetches } from "./window/plainFetch";

interface Stage {
  transport: number;
  parse: number;
  bytes: number;
}
interface BridgeFigures {
  empty: number;
  oneRow: number;
  fullTable: number;
  split: { empty: Stage; oneRow: Stage; fullTable: Stage };
  error?: string;
}

function checked(figures: BridgeFigures, mode: string): BridgeFigures {
  if (figures.error) throw new Error(`${mode}: the bench page failed: ${figures.error}`);
  return figures;
}

const executable = await buildBridgeBench();
console.log(`load average at the start: ${loadAverage()}`);

const home = mkdtempSync(join(tmpdir(), "velmora-bench-"));
const windowHost = startWindow(executable, home);
const windowed = checked(await takeResult<BridgeFigures>(join(windowHost.dataDir, "bench-bridge.json")), "window");
await windowHost.stop();
const direct = directSqlite(join(windowHost.dataDir, "gestion_commercial.db"), 2000, 30);
rmSync(home, { recursive: true, force: true });

const browser = await launchBrowser();
const host = await startHost({ executable });
const page = await (await browser.newContext()).newPage();
await page.goto(host.url);
const served = checked(await takeResult<BridgeFigures>(join(host.dataDir, "bench-bridge.json")), "browser mode");
const fetches = await plainFetches(page, host.url);
await host.stop();
await browser.close();
console.log(`load average at the end: ${loadAverage()}`);

const ms = (value: number) => `${value.toFixed(3)} ms`;
const row = (name: string, w: number, b: number, extra = "") =>
  console.log(`${name.padEnd(22)} window ${ms(w).padStart(10)}   browser mode ${ms(b).padStart(10)}${extra}`);
row("empty invocation", windowed.empty, served.empty);
row("one-row select", windowed.oneRow, served.oneRow, `   direct SQLite ${direct.oneRow.toFixed(4)} ms (goal: window < 0.3 ms)`);
row(
  "10,000-row select",
  windowed.fullTable,
  served.fullTable,
  `   direct SQLite ${ms(direct.fullTable)}: window ${(windowed.fullTable / direct.fullTable).toFixed(1)}x, ` +
    `browser mode ${(served.fullTable / direct.fullTable).toFixed(1)}x (goal < 4x)`,
);
for (const key of ["empty", "oneRow", "fullTable"] as const) {
  const [w, b] = [windowed.split[key], served.split[key]];
  console.log(
    `  ${key}: transport window ${ms(w.transport)} / browser ${ms(b.transport)}, ` +
      `parse and records window ${ms(w.parse)} / browser ${ms(b.parse)}, answer ${(w.bytes / 1024).toFixed(1)} KB`,
  );
}
console.log(
  `browser mode, a bare fetch from the same page (median of 40 batches of 50): to the host ${ms(fetches.host)}, ` +
    `to a Node HTTP server on loopback answering at once ${ms(fetches.node)}`,
);
