// Headless Chromium (Debian's) driven by playwright-core, for journeys against the real host.
import { chromium, type Browser, type Page, type Request } from "playwright-core";
import { pageErrors, setupStep } from "./setupSteps";

export const CHROMIUM_PATH = process.env.CHROME_PATH ?? "/usr/bin/chromium";

export async function launchBrowser(): Promise<Browser> {
  return setupStep("browser start", (timeout) =>
    chromium.launch({
      executablePath: CHROMIUM_PATH,
      headless: true,
      timeout,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    }),
  );
}

// Opens the host's start URL and collects console errors and page errors for the test to check.
// `onRequest`, when given, sees every request of the page from its first.
export async function openApp(
  browser: Browser,
  startUrl: string,
  onRequest?: (request: Request) => void,
): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await setupStep(
    "first page",
    async (timeout) => {
      const context = await browser.newContext({ locale: "fr-FR", timezoneId: "Africa/Tunis" });
      const opened = await context.newPage();
      if (onRequest) opened.on("request", onRequest);
      opened.on("console", (message) => {
        if (message.type() === "error") errors.push(message.text());
      });
      opened.on("pageerror", (error) => errors.push(error.message));
      await opened.goto(startUrl, { timeout });
      return opened;
    },
    () => pageErrors(errors),
  );
  return { page, errors };
}

// Unlocks the application's lock screen with the installation's default start-up password and
// waits for the dashboard.
export async function unlockApp(page: Page): Promise<void> {
  await setupStep("unlock", async (timeout) => {
    await page.locator("#app-password").fill("4071", { timeout });
    await page.getByRole("button", { name: "Accéder" }).click({ timeout });
    await page.getByRole("heading", { name: "Tableau de bord" }).waitFor({ timeout });
  });
}
