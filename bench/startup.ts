// Process start to the dashboard painted with its figures, in browser mode (headless Chromium),
// on an empty database and on one holding 10,000 customer invoices; then the size of every script
// of the build and the scripts the first paint loaded.
// BENCH_BASELINE=PATH names another build of the program (an earlier version): both are then
// started in turn, each on its own copy of the same data, and their figures are printed side by
// side with the ratio.
// Run: bench/run.sh startup
import { gzipSync } from "node:zlib";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "../tests/support/browser";
import { VELMORA_EXECUTABLE } from "../tests/support/host";
import { homesPerBuild, prepare, startToDashboard, type Start } from "./support/startup";
import { median } from "./support/stats";

const browser = await launchBrowser();
const runs = 5;
const builds: Array<[string, string]> = [["this build", VELMORA_EXECUTABLE]];
if (process.env.BENCH_BASELINE) builds.push(["baseline", process.env.BENCH_BASELINE]);
let firstPaint: string[] = [];
for (const invoices of [0, 10000]) {
  const homes = homesPerBuild(await prepare(browser, invoices), builds);
  const times = new Map<string, Start[]>(builds.map(([name]) => [name, []]));
  // The first start warms the file cache and stamps each copy.
  for (const [name, executable] of builds) await startToDashboard(browser, homes.get(name)!, executable);
  // The builds take turns, so that a change of the machine's load touches both alike.
  for (let i = 0; i < runs; i++) {
    for (const [name, executable] of builds) {
      times.get(name)!.push(await startToDashboard(browser, homes.get(name)!, executable));
    }
  }
  const medians = new Map<string, number>();
  for (const [name] of builds) {
    const starts = times.get(name)!;
    const totals = starts.map((t) => t.total);
    medians.set(name, median(totals));
    if (name === "this build") firstPaint = starts[0].scripts;
    console.log(
      `${name}: start to dashboard, ${invoices} invoices: median ${median(totals).toFixed(0)} ms, ` +
        `range ${Math.min(...totals).toFixed(0)}–${Math.max(...totals).toFixed(0)} ms, ` +
        `of which in the page ${median(starts.map((t) => t.inPage)).toFixed(0)} ms (goal < 700 ms)`,
    );
  }
  if (medians.has("baseline")) {
    console.log(`  ratio this build / baseline: ${(medians.get("this build")! / medians.get("baseline")!).toFixed(2)}`);
  }
  for (const home of homes.values()) rmSync(home, { recursive: true, force: true });
}
await browser.close();

// Every script of the build (this build's dist/), raw and compressed, and those of the first paint.
const assets = join(process.cwd(), "dist", "assets");
let firstPaintGzip = 0;
for (const file of readdirSync(assets).filter((f) => f.endsWith(".js")).sort()) {
  const bytes = readFileSync(join(assets, file));
  const gzip = gzipSync(bytes).length;
  const loaded = firstPaint.includes(file);
  if (loaded) firstPaintGzip += gzip;
  console.log(`  ${file}: ${(bytes.length / 1024).toFixed(1)} KB, ${(gzip / 1024).toFixed(1)} KB gzip${loaded ? " (first paint)" : ""}`);
}
console.log(`first-paint scripts: ${firstPaint.join(", ")}: ${(firstPaintGzip / 1024).toFixed(1)} KB gzip (goal < 200 KB)`);
