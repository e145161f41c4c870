// What one fetch costs the page in headless Chromium, without the bridge: a POST to the host
// (refused at once, as it carries no session) and the same to a Node HTTP server on loopback that
// answers at once. Each figure is the median of the means of 40 batches of 50 fetches.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";

const timeFetches = (url: string) => `(async () => {
  const means = [];
  for (let b = 0; b < 40; b++) {
    const t = performance.now();
    for (let i = 0; i < 50; i++) await (await fetch(${JSON.stringify(url)}, { method: "POST", body: "{}" })).text();
    means.push((performance.now() - t) / 50);
  }
  means.sort((a, b) => a - b);
  return means[20];
})()`;

export async function plainFetches(page: Page, hostUrl: string): Promise<{ host: number; node: number }> {
  const server = createServer((request, response) => {
    request.resume();
    request.on("end", () => {
      response.writeHead(200, { "Content-Type": "text/plain", "Access-Control-Allow-Origin": "*" });
      response.end('{"ok":true}');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const { port } = server.address() as AddressInfo;
    const host = (await page.evaluate(timeFetches(`${new URL(hostUrl).origin}/__velmora/invoke`))) as number;
    const node = (await page.evaluate(timeFetches(`http://127.0.0.1:${port}/`))) as number;
    return { host, node };
  } finally {
    server.close();
  }
}
