import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";

let host: TestHost;
let browser: Browser;

beforeAll(async () => {
  host = await startHost();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

it("loads the embedded page in Chromium and answers its first invocation", async () => {
  const { page, errors } = await openApp(browser, host.url);
  await expect.poll(() => page.getByTestId("version").textContent()).toBe("Velmora 1.0.8");
  expect(await page.title()).toBe("Velmora");
  expect(errors).toEqual([]);
});
