// Browser mode as a user without a display meets it: no dialog script and no display, so every
// dialog is the page's own. Confirmations are in-page boxes, files to save arrive as the browser's
// downloads under the names the save dialog would propose, and the logo comes through the
// browser's file chooser into the data folder, from where it is printed.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Download, Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, pageChecks, startJourney, type Journey, type JourneyPage } from "../support/journey";
import type { View } from "./pages/browser-dialogs";

const LOGO = resolve(__dirname, "../../ui/public/logo.png");

let journey: Journey;
let opened: JourneyPage;
let page: Page;
const invoiceIds = { withholding: 0 };

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/browser-dialogs.tsx", { pageDialogs: true });
  const { initDatabase } = await import("../../ui/data/init");
  const { upsertCompanySetting } = await import("../../ui/data/companySettings");
  const { createExpense } = await import("../../ui/treasury/expenses/expenses");
  const { addPaidInvoice, addSupplier } = await import("../../ui/purchasing/withholding/testing/seed");
  const db = await initDatabase();
  await upsertCompanySetting("societe", "Velmora SARL", db);
  await upsertCompanySetting("tax_id", "1234567A", db);
  await db.execute(
    `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
     VALUES ('Compte principal', 'BIAT', '0811', 'Velmora', 'manager', 0)`,
  );
  for (const [date, libelle, montant_ttc] of [
    ["2025-03-05", "Loyer bureau", 250.5],
    ["2025-03-20", "Électricité", 80],
    ["2025-04-02", "Hors période", 10],
  ] as const) {
    await createExpense({ date, libelle, montant_ttc, valeur_tva: 0, type_reglement: "cash" }, {}, db);
  }
  await db.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Client Nord', 'Sami')");
  await db.execute("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (1, 'Vis inox', 'B1', 1, 2)");
  await db.execute(
    `INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount)
     VALUES (42, 'FC-00042', 1, '2025-03-10', 4, 0.76, 1, 5.76)`,
  );
  await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (42, 1, 2, 2, 4, 19)");
  const supplier = await addSupplier(db, {
    societe: "Ets Mécanique",
    address: "Rue d'Alger, Tunis",
    type_identifiant: "1",
    identifiant: "7654321B",
    categorie_contribuable: "PM",
    is_resident: 1,
  });
  const twoMonths = await addPaidInvoice(
    db,
    supplier,
    { number: "FF-2024-032", date: "2024-02-28", subtotal: 2000, tva: 380, total: 2380, tvaRate: 0.19 },
    [
      ["2024-03-10", 1190],
      ["2024-04-10", 1190],
    ],
  );
  // The page takes the databases over from here on.
  opened = await openJourneyPage(journey, "/__test/browser-dialogs.html");
  page = opened.page;
  await page.waitForFunction(() => "showView" in window);
  invoiceIds.withholding = twoMonths;
});

afterAll(() => journey?.stop());

async function show(view: View) {
  await page.evaluate((next) => (window as unknown as { showView: (view: View) => void }).showView(next), view);
}

// The downloads that `action` starts, once `count` of them have arrived.
async function downloads(action: () => Promise<void>, count = 1): Promise<Download[]> {
  const arrived: Download[] = [];
  const take = (download: Download) => arrived.push(download);
  page.on("download", take);
  try {
    await action();
    await expect.poll(() => arrived.length, { timeout: 60000 }).toBe(count);
  } finally {
    page.off("download", take);
  }
  return arrived;
}

async function bytesOf(download: Download): Promise<Buffer> {
  return readFileSync(await download.path());
}

const messageBox = () => page.getByRole("alertdialog");
const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? "");

it("asks in the page before deleting a bank account: Annuler and Escape keep it, Confirmer removes it", async () => {
  await show({ name: "settings" });
  const bank = page.getByRole("region", { name: "Comptes bancaires" });
  const row = bank.getByTestId("bank-account-row");
  await row.waitFor();
  await page.click("#grant");
  const accounts = async () => (await pageChecks(page).rows("SELECT COUNT(*) AS n FROM bank_accounts"))[0].n;

  await row.getByTitle("Supprimer").click();
  await messageBox().waitFor();
  expect(await messageBox().getByRole("heading").textContent()).toBe("Confirmation");
  expect(await messageBox().getByText("Supprimer le compte « Compte principal » ?").count()).toBe(1);
  // Before a removal the focus starts on the safe button.
  await expect.poll(focusedText).toBe("Annuler");
  await messageBox().getByRole("button", { name: "Annuler" }).click();
  await messageBox().waitFor({ state: "detached" });
  expect(await accounts()).toBe(1);

  await row.getByTitle("Supprimer").click();
  await messageBox().waitFor();
  await page.keyboard.press("Escape");
  await messageBox().waitFor({ state: "detached" });
  expect(await accounts()).toBe(1);
  await row.waitFor();

  await row.getByTitle("Supprimer").click();
  await messageBox().getByRole("button", { name: "Confirmer" }).click();
  await bank.getByText("Aucun compte enregistré").waitFor();
  expect(await accounts()).toBe(0);
  expect(opened.alerts).toEqual([]);
});

it("keeps a logo chosen in the browser's file chooser in the data folder, and says why a file is refused", async () => {
  // A text file named as an image: refused by the host, with its reason in a box.
  const fake = join(journey.folder, "faux logo.png");
  writeFileSync(fake, "pas une image");
  const refused = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Choisir une image…" }).click();
  await (await refused).setFiles(fake);
  await messageBox().getByText("Le fichier choisi n'est pas une image valide : son contenu ne correspond pas à son type.").waitFor();
  await messageBox().getByRole("button", { name: "OK" }).click();
  expect(await page.getByTestId("logo-file").count()).toBe(0);
  expect(existsSync(join(journey.host.dataDir, "logo", "faux logo.png"))).toBe(false);

  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Choisir une image…" }).click();
  await (await chooser).setFiles(LOGO);
  await page.getByAltText("Logo société").waitFor();
  expect(await page.getByTestId("logo-file").textContent()).toBe("logo.png");
  const kept = join(journey.host.dataDir, "logo", "logo.png");
  expect(readFileSync(kept).equals(readFileSync(LOGO))).toBe(true);
  expect(await page.getByTestId("logo-file").getAttribute("title")).toBe(kept);
  await page.getByTestId("settings-save").click();
  await page.getByText("Paramètres enregistrés avec succès.").waitFor();
});

it("downloads the expenses of March 2025 as the workbook the save dialog would have named", async () => {
  await show({ name: "export", from: "2025-03-01", to: "2025-03-31" });
  const dialog = page.getByRole("dialog", { name: "Exporter vers Excel" });
  const [download] = await downloads(() => dialog.getByRole("button", { name: "Exporter" }).click());
  await dialog.waitFor({ state: "detached" });
  expect(download.suggestedFilename()).toBe("dépenses 2025-03-01_2025-03-31.xlsx");
  // openpyxl goes by the file's extension.
  const saved = join(journey.folder, download.suggestedFilename());
  await download.saveAs(saved);
  const book = JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", saved], { encoding: "utf8" })) as {
    sheetNames: string[];
    values: unknown[][];
  };
  expect(book.sheetNames).toEqual(["Dépenses"]);
  expect(book.values.slice(3, 5).map((row) => [row[1], row[3]])).toEqual([
    ["Électricité", 80],
    ["Loyer bureau", 250.5],
  ]);
  expect(book.values.at(-1)![0]).toBe("2 dépense(s)");
});

it("downloads an invoice's PDF from the host's converter, with the chosen logo printed", async () => {
  await show({ name: "invoice", id: 42 });
  const button = page.getByRole("button", { name: "Télécharger PDF" });
  await button.and(page.locator(":enabled")).waitFor();
  const [download] = await downloads(() => button.click());
  expect(download.suggestedFilename()).toBe("Facture N° 00042.pdf");
  const bytes = await bytesOf(download);
  expect(bytes.subarray(0, 4).toString()).toBe("%PDF");
  const path = await download.path();
  expect(execFileSync("pdftotext", [path, "-"], { encoding: "utf8" })).toContain("Vis inox");
  // The logo (128 × 128) is among the document's images: "page num type width height …" per line.
  const images = execFileSync("pdfimages", ["-list", path], { encoding: "utf8" }).trim().split("\n").slice(2);
  expect(images.map((line) => line.trim().split(/\s+/).slice(3, 5).join("x"))).toContain("128x128");
  await button.and(page.locator(":enabled")).waitFor();
  await page.keyboard.press("Escape");
});

it("downloads a two-month withholding declaration as two XML files, then says where they went", async () => {
  await show({ name: "withholding", id: invoiceIds.withholding, number: "FF-2024-032" });
  const dialog = page.getByRole("dialog", { name: "Générer RS XML — FF-2024-032" });
  await dialog.getByText("1. Paiements détectés").waitFor();
  const files = await downloads(() => dialog.getByRole("button", { name: "Générer 2 fichiers XML" }).click(), 2);
  expect(files.map((file) => file.suggestedFilename())).toEqual(["1234567A-2024-03-0.xml", "1234567A-2024-04-0.xml"]);
  for (const file of files) {
    const xml = (await bytesOf(file)).toString("utf8");
    expect(xml).toContain("<DeclarationsRS");
    execFileSync("xmllint", ["--noout", await file.path()]);
  }
  const done = messageBox();
  await done.waitFor();
  expect(await done.getByText(/^2 fichier\(s\) XML généré\(s\) dans :/).innerText()).toBe(
    "2 fichier(s) XML généré(s) dans :\nles téléchargements du navigateur\n\n- 1234567A-2024-03-0.xml\n- 1234567A-2024-04-0.xml",
  );
  // Enter answers the box, as it would the native one.
  await page.keyboard.press("Enter");
  await dialog.waitFor({ state: "detached" });
  // The refused logo is logged, as every failure of the page is.
  expect(opened.errors.filter((error) => !error.startsWith("Failed to keep the chosen logo:"))).toEqual([]);
});
