import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, pageChecks, startJourney, type Journey, type JourneyPage } from "../support/journey";

let journey: Journey;

// The page's own hook.
interface StaffHooks {
  caisse: () => Promise<number>;
}

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/staff.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  await initDatabase();
});

afterAll(() => journey?.stop());

// Fills the employee dialog's fields and saves; answers the text of the message it showed, or null
// once the dialog has closed without one.
async function saveEmployee({ page, messages }: JourneyPage, fields: Record<string, string>): Promise<string | null> {
  for (const [id, value] of Object.entries(fields)) await page.fill(`#employee-${id}`, value);
  const before = messages().length;
  await page.getByRole("dialog").getByRole("button", { name: "Enregistrer" }).click();
  await expect
    .poll(async () => messages().length > before || (await page.getByRole("dialog").count()) === 0, { timeout: 30_000 })
    .toBe(true);
  return messages().length > before ? messages()[before] : null;
}

it("registers and edits an employee, records presence and pays a salary in cash", async () => {
  const opened = await openJourneyPage(journey, "/__test/staff.html");
  const { page, errors } = opened;
  const { treasuryViolations: violations, rows } = pageChecks(page);
  const caisse = () => page.evaluate(() => (window as unknown as StaffHooks).caisse());
  await page.getByText("Aucun employé trouvé").waitFor();
  expect(await page.getByRole("button", { name: "Modifier" }).count()).toBe(0);

  // A 7-digit CIN is refused in French, nothing written; blanks typed in the CIN are dropped.
  await page.getByRole("button", { name: "Ajouter un employé" }).click();
  expect(await saveEmployee(opened, { first_name: "Ali", last_name: "Ben Salah", cin: "1234567" })).toBe(
    "Le CIN doit comporter exactement 8 chiffres.",
  );
  expect(await rows("SELECT id FROM employees")).toEqual([]);
  // A pasted CIN keeps its 8 digits: blanks, dashes and dots go before the length applies.
  const cin = page.locator("#employee-cin");
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(page.url()).origin });
  for (const pasted of ["1234 5678", "12-34-56-78", " 12.345.678 "]) {
    await cin.fill("");
    await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
    await cin.focus();
    await page.keyboard.press("ControlOrMeta+V");
    expect(await cin.inputValue()).toBe("12345678");
  }
  await cin.fill("");
  await cin.pressSequentially("12 34 56 789");
  expect(await page.inputValue("#employee-cin")).toBe("12345678");
  expect(await saveEmployee(opened, { salary_base: "3100", position: "Magasinier" })).toBeNull();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await page.getByRole("row", { name: /Ali Ben Salah.*12345678.*Magasinier/ }).waitFor();

  // The same CIN again is refused.
  await page.getByRole("button", { name: "Ajouter un employé" }).click();
  expect(await saveEmployee(opened, { first_name: "Omar", last_name: "Zaied", cin: "12345678" })).toBe("Ce CIN est déjà utilisé.");
  expect(await rows("SELECT COUNT(*) AS n FROM employees")).toEqual([{ n: 1 }]);
  expect(await saveEmployee(opened, { cin: "87654321" })).toBeNull();
  await page.getByRole("row", { name: /Omar Zaied/ }).waitFor();

  // With access: Omar leaves; "Inactifs uniquement" shows only him.
  await page.click("#grant");
  await page.getByRole("row", { name: /Omar Zaied/ }).getByRole("button", { name: "Modifier" }).click();
  await page.getByRole("dialog").getByText("Modifier l'employé").waitFor();
  await page.getByLabel("Employé actif").uncheck();
  expect(await saveEmployee(opened, {})).toBeNull();
  await page.getByLabel("État").selectOption({ label: "Inactifs uniquement" });
  await page.getByRole("row", { name: /Ali Ben Salah/ }).waitFor({ state: "detached" });
  await page.getByRole("row", { name: /Omar Zaied.*Inactif/ }).waitFor();

  // Presence, loaded afresh: only Ali is listed; present, then late, then the next day.
  await page.reload();
  const sheet = page.getByRole("table", { name: "Journée" });
  const aliDay = sheet.getByRole("row", { name: /Ali Ben Salah/ });
  await aliDay.getByText("Non renseigné").waitFor();
  expect(await sheet.getByRole("row", { name: /Omar/ }).count()).toBe(0);
  await aliDay.getByRole("button", { name: "Présent" }).click();
  await aliDay.getByText("Présent", { exact: true }).first().waitFor();
  await aliDay.getByRole("button", { name: "Retard" }).click();
  await aliDay.getByText("En retard").waitFor();
  expect(await rows("SELECT status FROM employee_presence")).toEqual([{ status: "late" }]);
  await page.getByRole("button", { name: "Jour suivant" }).click();
  await aliDay.getByText("Non renseigné").waitFor();
  await page.getByRole("button", { name: "Jour précédent" }).click();
  await aliDay.getByText("En retard").waitFor();

  // The month's summary: one paid day of a 3100 monthly base.
  const summary = page.getByRole("table", { name: "Récapitulatif mensuel" });
  const aliMonth = summary.getByRole("row", { name: /Ali Ben Salah/ });
  const [{ days }] = (await rows("SELECT CAST(strftime('%d', date('now', 'localtime', 'start of month', '+1 month', '-1 day')) AS INTEGER) AS days")) as {
    days: number;
  }[];
  const estimate = (Math.round((3100 / days) * 1000) / 1000).toFixed(3);
  await aliMonth.getByText(`${estimate} TND`).first().waitFor();

  // Pay: "Avance" empties the amount, "Paiement complet" restores it; then 40 in cash.
  const before = await caisse();
  await aliMonth.getByRole("button", { name: "Payer" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("Enregistrer un paiement").waitFor();
  expect(await page.inputValue("#presence-pay-amount")).toBe(String(Number(estimate)));
  await dialog.getByRole("button", { name: "Avance" }).click();
  expect(await page.inputValue("#presence-pay-amount")).toBe("");
  await page.fill("#presence-pay-amount", "7");
  await dialog.getByRole("button", { name: "Paiement complet" }).click();
  expect(await page.inputValue("#presence-pay-amount")).toBe(String(Number(estimate)));
  await page.fill("#presence-pay-amount", "40");
  await dialog.getByRole("button", { name: "Valider" }).click();
  await dialog.waitFor({ state: "detached" });
  await aliMonth.getByText("40.000 TND").waitFor();
  const rest = (Math.round((Number(estimate) - 40) * 1000) / 1000).toFixed(3);
  await aliMonth.getByText(`${rest} TND`).waitFor();
  expect(await caisse()).toBe(Math.round((before - 40) * 1000) / 1000);
  expect(await rows("SELECT libelle, partie_prenante, type_depense, montant_ttc FROM depenses")).toEqual([
    { libelle: "Salaire — Ali Ben Salah", partie_prenante: "Ali Ben Salah", type_depense: "salaire", montant_ttc: 40 },
  ]);
  expect(await violations()).toEqual([]);
  expect(errors).toEqual([]);
});
