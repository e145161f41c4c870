// Builds the two benchmark programs: the host with the bridge page embedded in place of the front
// end (velmora_bench_bridge), and the host with the front end plus the dashboard mark
// (velmora_bench_app). Both are the product's code; only the embedded folder differs, so no shipped
// build carries a benchmark hook.
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { bundleTestPage } from "../../tests/support/testPage";

const root = resolve(__dirname, "../..");
const pages = join(root, "build", "bench-pages");

// The benchmark targets are left out of the normal build; configuring first makes them known.
function cmakeTarget(target: string): string {
  execFileSync("cmake", ["-S", root, "-B", join(root, "build")], { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("cmake", ["--build", join(root, "build"), "--target", target, "-j4"], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  return join(root, "build", target);
}

export async function buildBridgeBench(): Promise<string> {
  const folder = join(pages, "bridge");
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const { script } = await bundleTestPage(join(__dirname, "bridgePage.ts"));
  writeFileSync(join(folder, "bench.js"), script);
  writeFileSync(
    join(folder, "index.html"),
    '<!doctype html><html lang="fr"><head><meta charset="UTF-8"><title>Banc</title>' +
      '<script type="module" src="/bench.js"></script></head><body></body></html>',
  );
  return cmakeTarget("velmora_bench_bridge");
}

// The front end of dist/ (build it first) with the mark's script loaded before the application's.
export async function buildAppBench(): Promise<string> {
  const folder = join(pages, "app");
  rmSync(folder, { recursive: true, force: true });
  cpSync(join(root, "dist"), folder, { recursive: true });
  const { script } = await bundleTestPage(join(__dirname, "dashboardMark.ts"));
  writeFileSync(join(folder, "assets", "dashboard-mark.js"), script);
  const index = readFileSync(join(folder, "index.html"), "utf8");
  const withMark = index.replace(
    "<script ",
    '<script type="module" crossorigin src="/assets/dashboard-mark.js"></script>\n    <script ',
  );
  if (withMark === index) throw new Error("dist/index.html holds no script");
  writeFileSync(join(folder, "index.html"), withMark);
  return cmakeTarget("velmora_bench_app");
}
