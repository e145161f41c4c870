// What the user was told was saved survives, in real Chromium against the real host: after the
// start-up backup, an outside SQLite reader and a second start of the program open and close the
// database; the first program then saves the settings and is killed.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openApp, unlockApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { readOutside } from "../support/sqliteOutside";

let first: TestHost;
let browser: Browser;

beforeAll(async () => {
  [first, browser] = await Promise.all([startHost(), launchBrowser()]);
});

afterAll(async () => {
  await browser?.close();
  await first?.stop();
});

it("keeps the saved settings through an outside reader, a second start and a kill", async () => {
  const { page, errors } = await openApp(browser, first.url);
  await unlockApp(page);
  // The first start backs up at once; the marker is written once both copies are made.
  await expect.poll(() => existsSync(join(first.dataDir, ".last_backup.json")), { timeout: 30_000 }).toBe(true);
  const main = join(first.dataDir, "gestion_commercial.db");
  expect(readOutside(main, "PRAGMA integrity_check")).toEqual([[["ok"]]]);

  // The program started a second time on the same data folder, then closed normally.
  const second = await startHost({ home: first.home });
  const again = await openApp(browser, second.url);
  await unlockApp(again.page);
  await again.page.context().close();
  await second.stop();

  await page.getByRole("button", { name: "Paramètres", exact: true }).click();
  await page.fill("#settings-societe", "Sté Jasmin");
  await page.getByTestId("settings-save").click();
  await page.getByText("Paramètres enregistrés avec succès.").waitFor();
  const exited = new Promise((resolve) => first.process.once("exit", resolve));
  first.process.kill("SIGKILL");
  await exited;

  expect(readOutside(main, "PRAGMA integrity_check", "SELECT value FROM company_settings WHERE key = 'societe'")).toEqual([
    [["ok"]],
    [["Sté Jasmin"]],
  ]);
  expect(errors).toEqual([]);
  expect(again.errors).toEqual([]);
});
