import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { TYPED_NUMBER_REFUSAL } from "../../ui/data/typedNumber";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

// Hand-written from the file's layout rules, never from the program's output.
const GOLDEN = join(__dirname, "../../ui/purchasing/withholding/testing/golden");

let journey: Journey;
let page: Page;
const invoices: Record<string, number> = {};

// The page's own hook.
interface WithholdingHooks {
  openWithholding: (invoice: { id: number; document_number: string }) => void;
}

const dialogLog = () => journey.dialogs();
const lastMessage = () => dialogLog().filter((entry) => entry.dialog === "message").at(-1)?.message;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/withholding.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { upsertCompanySetting } = await import("../../ui/data/companySettings");
  const { addSupplier, addPaidInvoice } = await import("../../ui/purchasing/withholding/testing/seed");
  const db = await initDatabase();
  // Stored as printed on the documents; the declarations carry its digits and key letter, 1234567A.
  await upsertCompanySetting("tax_id", "1234567/A/M/000", db);
  await upsertCompanySetting("societe", "Velmora SARL", db);
  const invoice = { date: "2024-02-28", subtotal: 1000, tva: 190, total: 1190, tvaRate: 0.19 };

  const mecanique = await addSupplier(db, {
    societe: "Ets Mécanique & Fils; S.A.R.L.",
    address: "Rue d'Alger, Tunis",
    email: "contact@mecanique.tn",
    portable: "98123456",
    type_identifiant: "1",
    identifiant: "7654321B",
    categorie_contribuable: "PM",
    is_resident: 1,
  });
  invoices.matricule = await addPaidInvoice(db, mecanique, { ...invoice, number: "FF-2024-031" }, [
    ["2024-03-05", 600],
    ["2024-03-20", 590],
  ]);
  invoices.twoMonths = await addPaidInvoice(db, mecanique, { ...invoice, number: "FF-2024-032", subtotal: 2000, tva: 380, total: 2380 }, [
    ["2024-03-10", 1190],
    ["2024-04-10", 1190],
  ]);
  invoices.threshold = await addPaidInvoice(db, mecanique, { ...invoice, number: "FF-2024-033", subtotal: 1800, tva: 0, total: 1800, tvaRate: 0 }, [
    ["2024-03-12", 600],
    ["2024-04-02", 1200],
  ]);
  const cin = await addSupplier(db, {
    societe: "Hédi Ben Salah",
    address: "Avenue Habib Bourguiba, Sfax",
    activite: "Menuiserie générale",
    type_identifiant: "2",
    identifiant: "12345678",
    date_naissance: "1980-05-07",
    is_resident: 1,
  });
  invoices.cin = await addPaidInvoice(db, cin, { ...invoice, number: "FF-2024-050", subtotal: 2000, tva: 380, total: 2380 }, [["2024-05-10", 2380]]);
  const passport = await addSupplier(db, {
    societe: "Jean Dupont",
    address: "12 rue de la Paix, Paris",
    email: "jean.dupont@exemple.fr",
    type_identifiant: "3",
    identifiant: "ab123456",
    date_naissance: "15/08/1975",
    pays_identifiant: "France",
    is_resident: 0,
  });
  invoices.passport = await addPaidInvoice(db, passport, { ...invoice, number: "FF-2024-061" }, [["2024-06-12", 500]]);
  const arabic = await addSupplier(db, {
    societe: "شركة النور للتجارة",
    address: "شارع الحبيب بورقيبة، تونس",
    portable: "98111222",
    type_identifiant: "1",
    identifiant: "7654321B",
    categorie_contribuable: "PM",
    is_resident: 1,
  });
  invoices.arabic = await addPaidInvoice(db, arabic, { ...invoice, number: "FF-2024-071" }, [["2024-07-03", 1190]]);

  ({ page } = await openJourneyPage(journey, "/__test/withholding.html"));
  await page.locator("#state").waitFor();
});

afterAll(() => journey?.stop());

const hooks = () => ({
  open: (id: number, document_number: string) =>
    page.evaluate((invoice) => (window as unknown as WithholdingHooks).openWithholding(invoice), { id, document_number }),
  counter: async () => (await pageChecks(page).rows("SELECT value FROM company_settings WHERE key = 'rs_ref_counter'"))[0]?.value,
  setCounter: (value: string) => pageChecks(page).execute("UPDATE company_settings SET value = ? WHERE key = 'rs_ref_counter'", [value]),
});

async function openOn(id: number, number: string) {
  await hooks().open(id, number);
  const dialog = page.getByRole("dialog", { name: `Générer RS XML — ${number}` });
  await dialog.getByText("1. Paiements détectés").waitFor();
  return dialog;
}

// The written file, byte for byte against its golden file, and readable by an independent parser.
function expectGolden(path: string, golden: string) {
  expect(readFileSync(path).equals(readFileSync(join(GOLDEN, golden)))).toBe(true);
  execFileSync("xmllint", ["--noout", path]);
}

it("declares a resident's month with the TVA withheld at 25 %, after a cancelled folder pick", async () => {
  const { counter } = hooks();
  const out = join(journey.folder, "matricule");
  mkdirSync(out);
  const dialog = await openOn(invoices.matricule, "FF-2024-031");
  expect(await page.inputValue("#rs-code")).toBe("RS7_000001");
  expect(await page.inputValue("#rs-rate")).toBe("1.50");
  expect(await page.isDisabled("#rs-rate")).toBe(true);
  expect(await page.inputValue("#rs-tva")).toBe("none");
  await dialog.getByText("Verrouillé sur le taux du code").waitFor();
  expect(await dialog.getByTestId("rs-month-2024-03").innerText()).toMatch(
    /Mars 2024 — 2 paiements[\s\S]*1234567A-2024-03-0\.xml[\s\S]*Cumul mensuel TTC : 1190\.000 TND · seuil 1000\.000 TND · 1 certificat · 2 opérations/,
  );

  // The rate follows the code until a treaty applies; the typed rate then stays with a new code.
  await page.selectOption("#rs-code", "RS1_000001");
  expect(await page.inputValue("#rs-rate")).toBe("15.00");
  await dialog.getByLabel("CNPC (convention fiscale)").check();
  await dialog.getByText("Modifiable (convention fiscale)").waitFor();
  // A rate the typed-number rule refuses is said at its field and writes nothing.
  await page.fill("#rs-rate", "12,5 %");
  await page.locator("#rs-rate").blur();
  await dialog.getByText(TYPED_NUMBER_REFUSAL).waitFor();
  expect(await dialog.getByRole("button", { name: /^Générer/ }).isDisabled()).toBe(true);
  await page.fill("#rs-rate", "12,5");
  await dialog.getByText("RS (12,5%) : 125.000 TND").waitFor();
  await page.selectOption("#rs-code", "RS1_000002");
  expect(await page.inputValue("#rs-rate")).toBe("12,5");
  await dialog.getByLabel("CNPC (convention fiscale)").uncheck();
  expect(await page.inputValue("#rs-rate")).toBe("5.00");
  await page.selectOption("#rs-code", "RS7_000001");
  expect(await page.inputValue("#rs-rate")).toBe("1.50");
  await page.selectOption("#rs-tva", "RSTVA25");
  const preview = dialog.getByTestId("rs-preview-2024-03");
  expect(await preview.innerText()).toMatch(/RS \(1\.50%\) : 15\.000 TND\s+RSTVA25 \(25%\) : 47\.501 TND\s+Net servi : 1127\.499 TND/);
  await dialog.getByText("Configuration valide — prêt à générer 1 fichier XML.").waitFor();

  // Cancelling the folder picker writes nothing and draws no reference.
  journey.answer({ dialog: "open", answer: null });
  const generate = dialog.getByRole("button", { name: "Générer 1 fichier XML" });
  await generate.click();
  await expect.poll(() => dialogLog().filter((entry) => entry.dialog === "open").length).toBe(1);
  expect(dialogLog().at(-1)).toMatchObject({ title: "Choisir le dossier où enregistrer les fichiers RS XML", directory: true, multiple: false });
  await generate.waitFor();
  expect(await generate.isEnabled()).toBe(true);
  expect(await counter()).toBe("26000");
  expect(readdirSync(out)).toEqual([]);

  journey.answer({ dialog: "open", answer: out }, { dialog: "message", answer: true });
  await generate.click();
  await dialog.waitFor({ state: "detached" });
  expect(lastMessage()).toBe(`1 fichier(s) XML généré(s) dans :\n${out}\n\n- 1234567A-2024-03-0.xml`);
  expectGolden(join(out, "1234567A-2024-03-0.xml"), "matricule-resident.xml");
  expect(await counter()).toBe("26001");
});

it("declares a CIN holder with a birth date and no contact", async () => {
  const out = join(journey.folder, "cin");
  mkdirSync(out);
  await hooks().setCounter("26100");
  const dialog = await openOn(invoices.cin, "FF-2024-050");
  await dialog.getByText("Numéro de téléphone du fournisseur vide — il sera omis du certificat.").waitFor();
  journey.answer({ dialog: "open", answer: out }, { dialog: "message", answer: true });
  await dialog.getByRole("button", { name: "Générer 1 fichier XML" }).click();
  await dialog.waitFor({ state: "detached" });
  expectGolden(join(out, "1234567A-2024-05-0.xml"), "cin-birth-date.xml");
});

it("files a corrective declaration for a non-resident passport holder, the tax borne by the payer", async () => {
  const out = join(journey.folder, "passport");
  mkdirSync(out);
  await hooks().setCounter("26200");
  const dialog = await openOn(invoices.passport, "FF-2024-061");
  expect(await page.inputValue("#rs-code")).toBe("RS9_000001");
  expect(await page.inputValue("#rs-rate")).toBe("25.00");
  expect(await page.inputValue("#rs-tva")).toBe("RSTVA100");
  expect(await dialog.getByTestId("rs-beneficiary").innerText()).toMatch(/Type d'identifiant : Passeport[\s\S]*Pays : France[\s\S]*Statut : Non résident/);
  await dialog.getByLabel("P_Charge (prise en charge)").check();
  await dialog.getByLabel("Rectificatif (1)").check();
  await dialog.getByText("1234567A-2024-06-1.xml").waitFor();
  journey.answer({ dialog: "open", answer: out }, { dialog: "message", answer: true });
  await dialog.getByRole("button", { name: "Générer 1 fichier XML" }).click();
  await dialog.waitFor({ state: "detached" });
  expectGolden(join(out, "1234567A-2024-06-1.xml"), "passport-non-resident.xml");
});

it("keeps the first file and both references when the second file cannot be written", async () => {
  const { counter, setCounter } = hooks();
  const out = join(journey.folder, "blocked");
  mkdirSync(join(out, "1234567A-2024-04-0.xml"), { recursive: true });
  await setCounter("26300");
  const dialog = await openOn(invoices.twoMonths, "FF-2024-032");
  journey.answer({ dialog: "open", answer: out }, { dialog: "message", answer: true });
  await dialog.getByRole("button", { name: "Générer 2 fichiers XML" }).click();
  await expect.poll(() => lastMessage()).toMatch(/^Erreur lors de la génération : \S/);
  await dialog.getByRole("button", { name: "Générer 2 fichiers XML" }).waitFor();
  expect(readFileSync(join(out, "1234567A-2024-03-0.xml"), "utf8")).toContain("<Ref_certif_chez_declarant>26301</Ref_certif_chez_declarant>");
  expect(await counter()).toBe("26302");
  expect(await page.locator("#state").innerText()).toBe("ouvert");
});

it("skips a month below the threshold, and blocks generation without the company's tax identifier", async () => {
  const dialog = await openOn(invoices.threshold, "FF-2024-033");
  const march = dialog.getByTestId("rs-month-2024-03");
  expect(await march.innerText()).toMatch(/Mars 2024 — 1 paiement\s+Seuil non atteint\s+Ignoré \(aucun fichier généré\)\s+Cumul mensuel TTC : 600\.000 TND · seuil 1000\.000 TND$/);
  await dialog
    .getByText(
      "Seuil 1000 DT TTC non atteint pour : 2024-03 (cumul 600.000 DT). Ces mois seront ignorés lors de la génération (le seuil s'évalue sur le cumul mensuel, pas par paiement).",
    )
    .waitFor();
  expect(await dialog.getByTestId("rs-preview-2024-03").count()).toBe(0);
  expect(await dialog.getByRole("button", { name: "Générer 1 fichier XML" }).isEnabled()).toBe(true);
  await dialog.getByRole("button", { name: "Annuler" }).click();
  await dialog.waitFor({ state: "detached" });

  await pageChecks(page).execute("UPDATE company_settings SET value = '' WHERE key = 'tax_id'");
  try {
    const reopened = await openOn(invoices.threshold, "FF-2024-033");
    await reopened
      .getByText("Matricule fiscal du déclarant invalide (format requis : 7 chiffres + 1 lettre majuscule). Configurez-le dans Paramètres.")
      .waitFor();
    await reopened.getByText("XXXXXXXX-2024-04-0.xml").waitFor();
    expect(await reopened.getByRole("button", { name: "Générer 1 fichier XML" }).isDisabled()).toBe(true);
    await reopened.getByRole("button", { name: "Annuler" }).click();
  } finally {
    await pageChecks(page).execute("UPDATE company_settings SET value = '1234567A' WHERE key = 'tax_id'");
  }
});

it("refuses to declare a beneficiary whose name and address have no Latin letter, saying which record to mend", async () => {
  const dialog = await openOn(invoices.arabic, "FF-2024-071");
  await dialog
    .getByText(
      "Raison sociale du fournisseur « شركة النور للتجارة » sans lettres latines : le certificat ne porterait aucun nom. Ouvrez sa fiche dans « Gestion des fournisseurs » et saisissez la raison sociale en lettres latines.",
    )
    .waitFor();
  await dialog.getByText("Adresse du fournisseur « شركة النور للتجارة » sans lettres latines", { exact: false }).waitFor();
  expect(await dialog.getByText("Configuration valide", { exact: false }).count()).toBe(0);
  expect(await dialog.getByRole("button", { name: "Générer 1 fichier XML" }).isDisabled()).toBe(true);
  await dialog.getByRole("button", { name: "Annuler" }).click();
  await dialog.waitFor({ state: "detached" });
});
