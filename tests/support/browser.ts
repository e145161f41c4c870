// Headless Chromium (Debian's) driven by playwright-core, for journeys against the real host.
import { chromium, type Browser, type Page, type Request } from "playwright-core";

export const CHROMIUM_PATH = process.env.CHROME_PATH ?? "/usr/bin/chromium";

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// Opens the host's start URL and collects console errors and page errors for the test to check.
// `onRequest`, when given, sees every request of the page from its first.
export async function openApp(
  browser: Browser,
  startUrl: string,
  onRequest?: (request: Request) => void,
): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis" });
  const page = await context.newPage();
  if (onRequest) page.on("request", onRequest);
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(startUrl);
  return { page, errors };
}
