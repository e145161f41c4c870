import { afterAll, beforeAll, expect, it } from "vitest";
import { Database } from "../../ui/data/database";
import { MAIN_DATABASE_PATH } from "../../ui/data/handles";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/lock-screen.tsx");
  const db = await Database.load(MAIN_DATABASE_PATH);
  await db.execute("CREATE TABLE IF NOT EXISTS company_settings (key TEXT PRIMARY KEY, value TEXT)");
});

afterAll(() => journey?.stop());

it("unlocks with the installation's default start-up password", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/lock-screen.html");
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
