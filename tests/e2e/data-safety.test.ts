// What the user was told was saved survives, in real Chromium against the real host: after the
// start-up backup, an outside SQLite reader and a second start of the program open and close the
// database; the first program then saves the settings and is killed. A data file damaged while the
// program was closed is told at the next start, before anything is written into it.
import { existsSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openApp, unlockApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { readOutside } from "../support/sqliteOutside";
import { damageTablePage, fileDigest } from "../../ui/data/testing/damage";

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
  // What the page logged while the program ran: a read it still makes after the kill (the page
  // reads the cash balance and the warehouses again once saved) is refused, as it must be.
  const loggedBeforeKill = [...errors];
  const exited = new Promise((resolve) => first.process.once("exit", resolve));
  first.process.kill("SIGKILL");
  await exited;

  expect(readOutside(main, "PRAGMA integrity_check", "SELECT value FROM company_settings WHERE key = 'societe'")).toEqual([
    [["ok"]],
    [["Sté Jasmin"]],
  ]);
  expect(loggedBeforeKill).toEqual([]);
  expect(again.errors).toEqual([]);
});

it("tells a damaged data file at start, writes nothing when the user stops, and goes on at his choice", async () => {
  // A first start makes the files and its backup; many clients are then added from outside and the
  // main file is damaged in their middle, with the program closed.
  const made = await startHost({ keepFolder: true });
  const home = made.home;
  try {
    const { page } = await openApp(browser, made.url);
    await unlockApp(page);
    await expect.poll(() => existsSync(join(made.dataDir, ".last_backup.json")), { timeout: 30_000 }).toBe(true);
    await page.context().close();
    await made.stop();
    const main = join(made.dataDir, "gestion_commercial.db");
    // A statement that begins with WITH commits by itself in Python's SQLite module.
    readOutside(
      main,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
       INSERT INTO clients (societe, nom) SELECT printf('Société %04d', i), '' FROM n`,
    );
    damageTablePage(main, "clients");
    const before = fileDigest(main);

    const damaged = await startHost({ home });
    try {
      const opened = await openApp(browser, damaged.url);
      const box = opened.page.getByRole("alertdialog");
      await box.waitFor({ timeout: 60_000 });
      expect(await box.getByRole("heading").textContent()).toBe("Fichier de données endommagé");
      const text = (await box.getByText("est endommagé").textContent()) ?? "";
      expect(text).toContain("Le fichier de données « gestion_commercial.db » est endommagé :");
      expect(text).toMatch(/Dernière sauvegarde complète : le \d{2}\/\d{2}\/\d{4} à \d{2}:\d{2}:\d{2}, dans le dossier « .*data\.velmora\.sauvegarde\/sauvegarde-/);
      await box.getByRole("button", { name: "Arrêter" }).click();
      await opened.page.getByRole("heading", { name: "Erreur" }).waitFor();
      expect(await opened.page.getByText("Le fichier de données « gestion_commercial.db » est endommagé :").count()).toBe(1);
      expect(await opened.page.getByText("L'application s'est arrêtée sans rien écrire dans ce fichier.").count()).toBe(1);
      expect(await opened.page.locator("#app-password").count()).toBe(0);
      // Nothing was written into the file, nor into its log.
      expect(fileDigest(main)).toBe(before);
      expect(existsSync(`${main}-wal`) ? statSync(`${main}-wal`).size : 0).toBe(0);

      // A new page load asks again; the user now goes on with the file as it is.
      await opened.page.reload();
      await box.waitFor({ timeout: 60_000 });
      await box.getByRole("button", { name: "Continuer malgré tout" }).click();
      await unlockApp(opened.page);
    } finally {
      await damaged.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
