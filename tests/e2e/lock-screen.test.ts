import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { Database } from "../../ui/data/database";
import { MAIN_DATABASE_PATH } from "../../ui/data/handles";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { bundleTestPage, openTestPage, type TestPageBundle } from "../support/testPage";

let host: TestHost;
let browser: Browser;
let bundle: TestPageBundle;

beforeAll(async () => {
  [host, browser, bundle] = await Promise.all([
    startHost(),
    launchBrowser(),
    bundleTestPage("tests/e2e/pages/lock-screen.tsx"),
  ]);
  const db = await Database.load(MAIN_DATABASE_PATH);
  await db.execute("CREATE TABLE IF NOT EXISTS company_settings (key TEXT PRIMARY KEY, value TEXT)");
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

it("unlocks with the installation's default start-up password", async () => {
  const { page, errors } = await openApp(browser, host.url);
  await openTestPage(page, host.url, "/__test/lock-screen.html", bundle);
  const field = page.locator("#app-password");
  await field.waitFor();
  expect(await page.evaluate(() => document.activeElement?.id)).toBe("app-password");

  await field.fill("0000");
  await field.press("Enter");
  await expect.poll(() => page.getByRole("alert").textContent()).toBe("Mot de passe incorrect.");
  expect(await field.inputValue()).toBe("");

  await field.fill("4071");
  await page.getByRole("button", { name: "Accéder" }).click();
  await page.getByTestId("unlocked").waitFor();
  expect(errors).toEqual([]);
});
