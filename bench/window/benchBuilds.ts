// Builds the benchmark programs: the host with another front-end folder embedded, velmora_bench_bridge
// (the bridge page alone) and velmora_bench_app (the real front end with one script added). They are
// the product's code; only the embedded folder differs, so no shipped build carries a benchmark hook.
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


// The front end as scripts/build.sh left it in dist/ (or another build's folder, `dist`), with
// `script` (by default bench/window/paintPage.ts, which tells when the dashboard is painted) loaded
// after the application's own script.
export async function buildAppBench(script = join(__dirname, "paintPage.ts"), dist = join(root, "dist")): Promise<string> {
  const folder = join(pages, "app");
  rmSync(folder, { recursive: true, force: true });
  cpSync(dist, folder, { recursive: true });
  const { script: bundled } = await bundleTestPage(script);
  writeFileSync(join(folder, "bench-paint.js"), bundled);
  const index = join(folder, "index.html");
  const html = readFileSync(index, "utf8");
  if (!html.includes("</head>")) throw new Error(`no </head> in ${index}`);
  writeFileSync(index, html.replace("</head>", '<script type="module" src="/bench-paint.js"></script></head>'));
  return cmakeTarget("velmora_bench_app");
}
