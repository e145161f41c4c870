// The update section in Chromium against the real host: a newer signed version from a loopback
// HTTPS server is downloaded with its progress shown, installed over a copy of the program and
// started in its place; without a server the section says so and goes on working.
import { writeFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, VELMORA_EXECUTABLE, type TestHost } from "../support/host";
import { bundleTestPage, openTestPage, type TestPageBundle } from "../support/testPage";
import { installedCopy, makeSigningKey, publish, signPackage, startUpdateServer, type UpdateServer } from "../support/updates";

let browser: Browser;
let bundle: TestPageBundle;
let server: UpdateServer;
let keys: string;
let copy: ReturnType<typeof installedCopy>;
const hosts: TestHost[] = [];

beforeAll(async () => {
  [browser, bundle, server] = await Promise.all([
    launchBrowser(),
    bundleTestPage("tests/e2e/pages/updates.tsx"),
    startUpdateServer(),
  ]);
  keys = mkdtempSync(join(tmpdir(), "velmora-keys-"));
  copy = installedCopy();
});

afterAll(async () => {
  // The program the update started runs on its own: it wrote its process id.
  const started = join(keys, "started.pid");
  try {
    process.kill(Number(readFileSync(started, "utf8")), "SIGTERM");
  } catch {
    // not started, or already gone
  }
  await Promise.all(hosts.map((host) => host.stop()));
  await browser?.close();
  await server?.stop();
  copy?.remove();
  rmSync(keys, { recursive: true, force: true });
});

async function openSection(host: TestHost): Promise<{ page: Page; errors: string[] }> {
  const opened = await openApp(browser, host.url);
  await openTestPage(opened.page, host.url, "/__test/updates.html", bundle);
  await expect.poll(() => opened.page.getByTestId("installed-version").textContent(), { timeout: 15000 }).toBe("1.0.8");
  return opened;
}

it("installs a newer version with its progress and the new program serves", async () => {
  const key = makeSigningKey(keys);
  // The new version: a program that records its process id, then serves as the real one does
  // (padded so the download takes a moment).
  const packageFile = join(server.site, "velmora-1.1.0");
  writeFileSync(
    packageFile,
    `#!/bin/sh\necho $$ > "${join(keys, "started.pid")}"\nexec "${VELMORA_EXECUTABLE}" "$@"\n#${"x".repeat(24 << 20)}\n`,
  );
  publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature: signPackage(key, packageFile, "1.1.0") });
  const host = await startHost({
    executable: copy.executable,
    env: { VELMORA_UPDATE_ENDPOINT: server.endpoint, VELMORA_UPDATE_PUBKEY: key.pubkey, SSL_CERT_FILE: server.ca },
  });
  hosts.push(host);
  const { page, errors } = await openSection(host);

  await page.click("#btn-check-update");
  await page.getByText("Une nouvelle version de Velmora est disponible.").waitFor();
  expect(await page.getByTestId("available-version").textContent()).toBe("1.1.0");

  // Every status line the download shows, as it shows it.
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { seen: string[] }).seen = seen;
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="download-status"]')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await page.click("#btn-download-update");
  await page.getByText("Mise à jour terminée").waitFor({ timeout: 60000 });
  expect(await page.getByText("Velmora va redémarrer pour appliquer la mise à jour.").count()).toBe(1);
  const seen = await page.evaluate(() => (window as unknown as { seen: string[] }).seen);
  expect(seen[0]).toMatch(/^Téléchargement de la mise à jour… \d+%$/);
  expect(errors).toEqual([]);

  // The restarted program is the new file: it announces its own address, where the app answers.
  await expect.poll(() => host.stdoutLines().filter((line) => line.startsWith("http://127.0.0.1:")).length, {
    timeout: 30000,
  }).toBe(2);
  const restarted = host.stdoutLines().filter((line) => line.startsWith("http://127.0.0.1:"))[1];
  const response = await page.goto(restarted);
  expect(response?.ok()).toBe(true);
  expect(Number(readFileSync(join(keys, "started.pid"), "utf8"))).toBeGreaterThan(0);
});

it("says when the update server cannot be reached, and goes on working", async () => {
  const host = await startHost();
  hosts.push(host);
  const { page, errors } = await openSection(host);
  const message = "Impossible de vérifier les mises à jour. Vérifiez votre connexion Internet.";
  for (let attempt = 0; attempt < 2; attempt++) {
    await page.click("#btn-check-update");
    await page.getByText(message).waitFor();
    await expect.poll(() => page.locator("#btn-check-update").isEnabled()).toBe(true);
  }
  expect(await page.getByText(/^Dernière vérification : \d{2}\/\d{2}\/\d{4} \d{2}:\d{2}$/).count()).toBe(1);
  expect(await page.getByTestId("installed-version").textContent()).toBe("1.0.8");
  expect(errors).toEqual([]);
});
