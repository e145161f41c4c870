// Serves a test page as if it were on the host's own origin: Vite bundles the page's entry and
// Chromium answers its address from that bundle, so the page reaches the real host like the product.
import { resolve } from "node:path";
import { build, type Rollup } from "vite";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { WORKER_BUILD } from "../../vite.config";
import { pageErrors, setupStep } from "./setupSteps";

export interface TestPageBundle {
  script: string;
  styles: string;
}

export async function bundleTestPage(entry: string): Promise<TestPageBundle> {
  return setupStep("page bundle", () => bundle(entry), () => `entry ${entry}`);
}

async function bundle(entry: string): Promise<TestPageBundle> {
  // Vite takes the production JSX transform from NODE_ENV, which the test runner sets to "test".
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  const output = (await build({
    configFile: false,
    mode: "production",
    logLevel: "warn",
    plugins: [react()],
    define: { "process.env.NODE_ENV": '"production"' },
    // The workbook worker as the product builds it.
    worker: WORKER_BUILD,
    build: {
      write: false,
      lib: { entry: resolve(entry), formats: ["es"], fileName: "page" },
      rollupOptions: { output: { inlineDynamicImports: true } },
    },
  }).finally(() => {
    process.env.NODE_ENV = nodeEnv;
  })) as Rollup.RollupOutput | Rollup.RollupOutput[];
  const first = Array.isArray(output) ? output[0] : output;
  const chunk = first.output.find((item): item is Rollup.OutputChunk => item.type === "chunk" && item.isEntry);
  if (!chunk) throw new Error(`no bundle for ${entry}`);
  const styles = first.output
    .filter((item): item is Rollup.OutputAsset => item.type === "asset" && item.fileName.endsWith(".css"))
    .map((item) => String(item.source))
    .join("\n");
  return { script: chunk.code, styles };
}

// Opens `path` on the host's origin with the bundled script; the start address's fragment, which
// holds the per-run token, goes with it as it would with the product's page. Done once the page
// has rendered into its root (the shared test page root renders once the data layer is up);
// `errors`, the page's errors collected so far, go into the message of a page that never does.
export async function openTestPage(
  page: Page,
  startUrl: string,
  path: string,
  bundle: TestPageBundle,
  errors: string[] = [],
): Promise<void> {
  const start = new URL(startUrl);
  const url = `${start.origin}${path}`;
  await page.route(url, (route) =>
    route.fulfill({
      contentType: "text/html; charset=utf-8",
      body:
        `<!doctype html><html lang="fr"><head><meta charset="UTF-8"><style>${bundle.styles}</style></head>` +
        `<body><div id="root"></div><script type="module">${bundle.script.replaceAll("</script", "<\\/script")}</script></body></html>`,
    }),
  );
  await setupStep(
    "test page",
    async (timeout) => {
      await page.goto(`${url}${start.hash}`, { timeout });
      await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0, undefined, { timeout });
    },
    () => pageErrors(errors),
  );
}
