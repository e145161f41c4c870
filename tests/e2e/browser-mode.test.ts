// Browser mode in real Chromium: the start address's fragment is the only way in, no cookie is
// set, every call carries the token as a header, and a page of another loopback port can neither
// frame the application nor call the host. The bare address is explained; a tab that another tab
// took over says so, in place of the whole page, and loses nothing it sent. A user who pauses past
// the idle time-out between pages never meets a page that stays loading.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Page, Route } from "playwright-core";
import { launchBrowser, openApp, unlockApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";

let host: TestHost;
// With a short idle time-out, so that the journey's pauses outlast it.
let pausingHost: TestHost;
const IDLE_SECONDS = 2;
let browser: Browser;
let other: Server;
let otherOrigin: string;

beforeAll(async () => {
  [host, pausingHost, browser] = await Promise.all([
    startHost(),
    startHost({ env: { VELMORA_SERVE_IDLE_SECONDS: String(IDLE_SECONDS) } }),
    launchBrowser(),
  ]);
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
  await pausingHost?.stop();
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

it("explains the bare address instead of a database error", async () => {
  const context = await browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  await page.goto(`${host.baseUrl}/`);
  await page.getByRole("heading", { name: "Ouvrez l'adresse complète de l'application" }).waitFor();
  const text = await page.locator("body").innerText();
  expect(text).toContain("affichée au démarrage");
  expect(text).not.toContain("Erreur");
  await context.close();
});

const TAKEN_OVER = "L'application est ouverte dans un autre onglet";

async function addArticle(page: Page, name: string) {
  await page.getByRole("button", { name: "Ajouter un article" }).click();
  const form = page.getByRole("dialog");
  await form.getByLabel("Nom de l'article").fill(name);
  await form.getByLabel("Catégorie").fill("Outillage");
  await form.getByLabel("Prix d'achat (TND)").fill("8");
  await form.getByLabel("Prix de vente (TND)").fill("12.5");
  await form.getByRole("button", { name: "Ajouter" }).click();
}

it("tells a tab taken over by another, gives it back on its button, and loses nothing it sent", async () => {
  // Two tabs of one browser, as a user opens the start address twice.
  const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis" });
  const alerts: string[] = [];
  const open = async () => {
    const page = await context.newPage();
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await page.goto(host.url);
    await unlockApp(page);
    return page;
  };
  const first = await open();
  await first.getByRole("button", { name: "Article", exact: true }).click();
  await addArticle(first, "Marteau");
  await first.getByRole("dialog").waitFor({ state: "detached" });
  await first.getByTestId("article-row").filter({ hasText: "Marteau" }).waitFor();

  // A second article is being saved: its transaction is open, its commit held on the way.
  let held: Route | undefined;
  const commitHeld = new Promise<void>((resolve) =>
    first.route("**/__velmora/invoke", async (route) => {
      if (!held && (route.request().postData() ?? "").includes('"query":"COMMIT"')) {
        held = route;
        resolve();
      } else {
        await route.continue();
      }
    }),
  );
  await addArticle(first, "Gants");
  await commitHeld;

  // The second tab takes over; the commit of the first then arrives.
  const second = await open();
  await held!.continue();
  await first.getByRole("heading", { name: TAKEN_OVER }).waitFor();
  expect(await first.getByTestId("article-row").count()).toBe(0);
  expect(await first.getByText("Aucun article dans l'inventaire").count()).toBe(0);
  expect(await first.getByRole("dialog").count()).toBe(0);
  expect(alerts).toEqual([]);

  // The write left open by the first tab is gone whole; what it had saved is there.
  await second.getByRole("button", { name: "Article", exact: true }).click();
  await second.getByTestId("article-row").filter({ hasText: "Marteau" }).waitFor();
  expect(await second.getByTestId("article-row").filter({ hasText: "Gants" }).count()).toBe(0);
  await addArticle(second, "Gants");
  await second.getByRole("dialog").waitFor({ state: "detached" });
  await second.getByTestId("article-row").filter({ hasText: "Gants" }).waitFor();

  // The button takes the application back in the first tab; the second then says so on its next call.
  await first.unroute("**/__velmora/invoke");
  await first.getByRole("button", { name: "Utiliser l'application dans cet onglet" }).click();
  await unlockApp(first);
  // A click in the second tab makes a call, unless a call of its own has already met the takeover.
  await second
    .getByRole("button", { name: "Clients", exact: true })
    .click({ timeout: 5000 })
    .catch(() => undefined);
  await second.getByRole("heading", { name: TAKEN_OVER }).waitFor();
  await first.getByRole("button", { name: "Article", exact: true }).click();
  await expect.poll(() => first.getByTestId("article-row").count()).toBe(2);
  expect(alerts).toEqual([]);
  await context.close();
});

const STOPPED = "L'application ne répond plus";

// The program killed under an open page: the next page the user opens, whether its script has yet
// to load or it only reads the data, says that the application no longer answers, in place of the
// whole page.
it.each([
  { what: "a page whose script was never loaded", before: [], next: "Clients" },
  { what: "a page that only reads the data", before: [{ label: "Clients", heading: "Gestion des clients" }], next: "Tableau de bord" },
])("tells that the program stopped when $what is opened next", async ({ before, next }) => {
  const stopping = await startHost();
  try {
    const { page } = await openApp(browser, stopping.url);
    const uncaught: string[] = [];
    page.on("pageerror", (error) => uncaught.push(error.message));
    await unlockApp(page);
    for (const visit of before) {
      await go(page, visit.label);
      await page.getByRole("heading", { name: visit.heading, exact: true }).waitFor();
    }
    const exited = new Promise((resolve) => stopping.process.once("exit", resolve));
    stopping.process.kill("SIGKILL");
    await exited;

    await go(page, next);
    await page.getByRole("heading", { name: STOPPED }).waitFor();
    expect(await page.locator("body").innerText()).toContain("Démarrez l'application à nouveau");
    expect(await page.locator("aside").count()).toBe(0);
    expect(uncaught).toEqual([]);
    await page.context().close();
  } finally {
    await stopping.stop();
  }
});

// The sidebar entry `label`, inside the group `group` when given (labels repeat across groups).
async function go(page: Page, label: string, group?: string) {
  let scope = page.locator("aside");
  if (group) scope = scope.locator("li", { has: page.getByRole("button", { name: group, exact: true }) }).first();
  const entry = scope.getByRole("button", { name: label, exact: true }).last();
  if (group && !(await entry.isVisible())) await page.locator("aside").getByRole("button", { name: group, exact: true }).click();
  await entry.click();
}

it("opens every page after a pause past the idle time-out, on connections opened together and kept alive", async () => {
  const { page, errors } = await openApp(browser, pausingHost.url);
  await unlockApp(page);
  // Each pause lets every kept-alive connection of the browser outlast the time-out; the next page
  // loads its pieces on several connections at once, some new and some kept from before.
  const pause = () => page.waitForTimeout((IDLE_SECONDS + 1) * 1000);
  const visits: { label: string; group?: string; heading: string }[] = [
    { label: "Paramètres", heading: "Paramètres" },
    { label: "Article", heading: "Gestion des articles" },
    { label: "Clients", heading: "Gestion des clients" },
    { label: "Facture client", group: "Vente", heading: "Factures Clients" },
    { label: "Bon de livraison", group: "Vente", heading: "Bons de Livraison" },
    { label: "Article", heading: "Gestion des articles" },
  ];
  for (const [index, visit] of visits.entries()) {
    await pause();
    await go(page, visit.label, visit.group);
    await page.getByRole("heading", { name: visit.heading, exact: true }).waitFor();
    if (visit.label === "Article") {
      await addArticle(page, `Pince ${index}`);
      await page.getByRole("dialog").waitFor({ state: "detached" });
      await page.getByTestId("article-row").filter({ hasText: `Pince ${index}` }).waitFor();
    }
  }
  expect(await page.getByText("Chargement…").count()).toBe(0);
  expect(errors).toEqual([]);
  await page.context().close();
});
