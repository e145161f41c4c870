import { copyFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { confirmAnswers, openJourneyPage, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let logo: string;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/settings.tsx", {
    prepare: (folder) => {
      logo = join(folder, "logo société.png");
      copyFileSync(resolve(__dirname, "../../ui/public/logo.png"), logo);
      const installation = join(folder, "installation.json");
      writeFileSync(installation, '{"defaultPasswords": {"startup": "1111", "modification": "2222"}}');
      return { VELMORA_INSTALLATION_SETTINGS: installation };
    },
  });
});

afterAll(() => journey?.stop());

it("edits and saves the settings, bank accounts, a counter and a protection", async () => {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/settings.html");
  const { answer } = journey;
  await page.getByRole("heading", { name: "Paramètres", exact: true }).waitFor();

  // The logo picked through the dialog shows before any save.
  answer({ dialog: "open", answer: logo });
  await page.getByRole("button", { name: "Choisir une image…" }).click();
  await page.getByAltText("Logo société").waitFor();
  expect(await page.getByAltText("Logo société").getAttribute("src")).toMatch(/^data:image\/png;base64,/);
  expect(await page.getByTestId("logo-file").textContent()).toBe("logo société.png");

  await page.fill("#settings-societe", "Sté Jasmin");
  await page.fill("#settings-email", "contact@jasmin.tn");
  // A tax id the declaration cannot read is kept as typed; beside it, the form a declaration needs.
  expect(await page.getAttribute("#settings-tax_id", "placeholder")).toBe("Ex. : 1234567A");
  await page.fill("#settings-tax_id", "MF 1234567A/M/A/000");
  const taxIdHint = page.getByText(
    "Pour les déclarations de retenue à la source, le matricule fiscal du déclarant doit suivre le format requis : " +
      "7 chiffres + 1 lettre majuscule (ex. 1234567A).",
  );
  await taxIdHint.waitFor();
  await page.getByRole("button", { name: "7%" }).click();
  await page.fill("#settings-caisse", "2500.750");
  await page.getByRole("button", { name: "Saisie manuelle" }).click();
  await page.getByRole("button", { name: "Avancé (Multi-entrepôt)" }).click();
  await page.getByLabel("Nom de l'entrepôt 1").fill("Dépôt Sfax");
  expect(await page.getByTestId("caisse-balance").textContent()).toBe("Solde caisse actuel: 0.000 TND");
  await page.getByTestId("settings-save").click();
  await page.getByText("Paramètres enregistrés avec succès.").waitFor();
  await expect.poll(() => page.getByTestId("caisse-balance").textContent()).toBe("Solde caisse actuel: 2500.750 TND");
  // The warehouses are read again after the message shows.
  await expect.poll(() => page.locator("#settings-default-warehouse option:checked").textContent()).toBe("Dépôt Sfax");

  // The values persist on return.
  await page.click("#leave");
  await page.click("#return");
  await page.getByRole("heading", { name: "Paramètres", exact: true }).waitFor();
  expect(await page.inputValue("#settings-societe")).toBe("Sté Jasmin");
  expect(await page.inputValue("#settings-caisse")).toBe("2500.750");
  expect(await page.inputValue("#settings-tax_id")).toBe("MF 1234567A/M/A/000");
  await taxIdHint.waitFor();
  expect(await page.getByRole("button", { name: "7%" }).getAttribute("aria-pressed")).toBe("true");
  expect(await page.getByRole("button", { name: "Saisie manuelle" }).getAttribute("aria-pressed")).toBe("true");
  expect(await page.getByLabel("Nom de l'entrepôt 1").inputValue()).toBe("Dépôt Sfax");
  await page.getByAltText("Logo société").waitFor();

  // A bank account added, changed and deleted.
  const bank = page.getByRole("region", { name: "Comptes bancaires" });
  await bank.getByRole("button", { name: "Ajouter" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("Nouveau compte bancaire").waitFor();
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.getByText("Remplissez tous les champs.").waitFor();
  await page.fill("#bank-account_name", "Compte principal");
  await page.fill("#bank-bank_name", "BIAT");
  await page.fill("#bank-account_number", "08 006 0001");
  await page.fill("#bank-account_holder", "Sté Jasmin");
  await page.fill("#bank-starting_balance", "1000");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  const row = bank.getByTestId("bank-account-row");
  // The list is read again after the dialog closes: wait for the new row.
  await row.waitFor();
  expect(await row.locator("td").allTextContents()).toEqual([
    "Compte principal",
    "BIAT",
    "08 006 0001",
    "Sté Jasmin",
    "1000.000",
    "1000.000",
    "Associé",
    "",
  ]);
  await page.click("#grant");
  await row.getByTitle("Modifier").click();
  await page.fill("#bank-account_name", "Compte courant");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await bank.getByRole("cell", { name: "Compte courant" }).waitFor();
  answer(...confirmAnswers(true));
  await row.getByTitle("Supprimer").click();
  await bank.getByText("Aucun compte enregistré").waitFor();

  // A counter saved.
  const quotes = page.getByRole("group", { name: "Devis" });
  await quotes.getByLabel("Numéro de départ").fill("25");
  expect(await quotes.getByTestId("counter-preview").textContent()).toBe("DEV-00025");
  await quotes.getByRole("button", { name: "Enregistrer" }).click();
  await quotes.getByText("Numéro enregistré.").waitFor();
  await quotes.getByText("Prochain numéro actuel : 00025").waitFor();

  // A protection switched off with its password.
  const startup = page.getByRole("switch", { name: "Mot de passe au démarrage" });
  await startup.click();
  await page.fill("#pw-dialog-input", "1111");
  await page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  expect(await startup.getAttribute("aria-checked")).toBe("false");

  expect(messages()).toEqual([]);
  expect(errors).toEqual([]);
});
