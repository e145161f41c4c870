// Browser mode in real Chromium: the start address's fragment is the only way in, no cookie is
// set, every call carries the token as a header, and a page of another loopback port can neither
// frame the application nor call the host.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";

let host: TestHost;
let browser: Browser;
let other: Server;
let otherOrigin: string;

beforeAll(async () => {
  [host, browser] = await Promise.all([startHost(), launchBrowser()]);
  // Another local service: serves one page that frames the application and tries to call it.
  other = createServer((_request, response) => {
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.end(
      `<!doctype html><iframe id="app" src="${host.url}"></iframe><script>` +
        `window.frameLoaded = new Promise((resolve) => document.getElementById("app").addEventListener("load", () => resolve(true)));` +
        `window.callResult = fetch(${JSON.stringify(`${host.baseUrl}/__velmora/session`)}, { method: "POST",` +
        ` headers: { "X-Velmora-Token": ${JSON.stringify(host.token)} } }).then((r) => "status " + r.status,` +
        ` () => "refused");</script>`,
    );
  });
  await new Promise<void>((resolve) => other.listen(0, "127.0.0.1", resolve));
  otherOrigin = `http://127.0.0.1:${(other.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await new Promise((resolve) => other?.close(resolve));
});

it("reaches the host with the fragment's token as a header and sets no cookie", async () => {
  const calls: { url: string; token: string | undefined }[] = [];
  const { page, errors } = await openApp(browser, host.url, (request) => {
    if (request.url().includes("/__velmora/")) calls.push({ url: request.url(), token: request.headers()["x-velmora-token"] });
  });
  await page.locator("#app-password").waitFor();
  expect(calls.length).toBeGreaterThan(1);
  for (const call of calls) expect(call.token).toBe(host.token);
  expect(calls.every((call) => !call.url.includes(host.token))).toBe(true);
  expect(await page.context().cookies()).toEqual([]);
  expect(errors).toEqual([]);
});

it("cannot be framed or called from another loopback port", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${otherOrigin}/`);
  expect(await page.evaluate(() => (window as unknown as { callResult: Promise<string> }).callResult)).toBe("refused");
  // The framed application never ran: once its frame has loaded, it holds no page of the host.
  expect(await page.evaluate(() => (window as unknown as { frameLoaded: Promise<boolean> }).frameLoaded)).toBe(true);
  const framed = page.frames().find((frame) => frame.url().startsWith(host.baseUrl));
  expect(framed ? await framed.locator("#root").count() : 0).toBe(0);
  await context.close();
});
