import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openApp } from "../support/browser";
import { startHost, type TestHost } from "../support/host";

let host: TestHost;
let browser: Browser;

beforeAll(async () => {
  host = await startHost({ env: { VELMORA_TRACE_INVOKE: "1" } });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

const openerCalls = () => host.stderr().split("\n").filter((line) => line.startsWith("[invoke] plugin:opener|open_url"));

it("sends qualifying link clicks to the host opener and leaves the others to the page", async () => {
  // The addresses the page asks the opener for, in the order asked.
  const asked: string[] = [];
  const { page } = await openApp(browser, host.url, (request) => {
    const body = request.url().endsWith("/__velmora/invoke") ? (request.postDataJSON() as { cmd?: string; args?: { url?: string } }) : null;
    if (body?.cmd === "plugin:opener|open_url") asked.push(body.args?.url ?? "");
  });
  // The page has started once its start-up lock shows.
  await page.locator("#app-password").waitFor();
  await page.evaluate(() => {
    const links: [string, string, string][] = [
      ["blank-tel", "tel:+21671000000", "_blank"],
      ["plain-tel", "tel:+21671000001", ""],
      ["blank-file", "file:///etc/hosts", "_blank"],
      ["handled", "tel:+21671000002", "_blank"],
    ];
    for (const [id, href, target] of links) {
      const a = document.createElement("a");
      a.id = id;
      a.href = href;
      a.target = target;
      a.textContent = id;
      document.body.appendChild(a);
    }
    document.getElementById("handled")!.addEventListener("click", (event) => event.preventDefault());
    // Registered after the host's script: keeps the browser itself from following any test link.
    window.addEventListener("click", (event) => event.preventDefault());
  });

  await page.click("#blank-tel");
  await expect.poll(() => openerCalls().length).toBe(1);
  await page.click("#plain-tel");
  await page.click("#blank-file");
  await page.click("#handled");
  await page.click("#plain-tel", { modifiers: ["Control"] });
  await expect.poll(() => openerCalls().length).toBe(2);
  await page.click("#plain-tel", { modifiers: ["Alt"] });
  // A qualifying click after it: its call comes next, with none for the Alt click before it.
  await page.click("#blank-tel");
  await expect.poll(() => openerCalls().length).toBe(3);
  await expect.poll(() => asked).toEqual(["tel:+21671000000", "tel:+21671000001", "tel:+21671000000"]);
});
