// Builds the benchmark program velmora_bench_bridge: the host with the bridge page embedded in place
// of the front end. It is the product's code; only the embedded folder differs, so no shipped build
// carries a benchmark hook.
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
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

