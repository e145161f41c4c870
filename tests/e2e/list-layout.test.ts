// Every list page at 1366×768, the most common laptop screen, with the sidebar open: each column
// header and each row action lies inside the window and is the element found at its centre, so
// nothing needs sideways scrolling. One host, one browser, one row on each list, with the long texts
// of real books: long company names, a bank's full name, a 20-digit CCB, long labels. The same
// pages, the dashboard and the main dialogs opened over them meet no serious accessibility fault
// (axe-core), and the scrolling areas that hold no control scroll from the keyboard.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Locator, Page } from "playwright-core";
import { openAppWithAccess, goTo, hiddenInMain } from "../support/appLayout";
import { launchBrowser } from "../support/browser";
import { startHost, type TestHost } from "../support/host";
import { accessibilityFaults } from "../support/axe";
import { toLocalIsoDate } from "../../ui/data/dates";
import { initDatabase } from "../../ui/data/init";
import { createClient } from "../../ui/clients/services/clients";
import { createQuotation } from "../../ui/sales/services/quotations";
import { createSalesOrder } from "../../ui/sales/services/salesOrders";
import { createBankAccount } from "../../ui/treasury/cash/bankAccounts";
import { recordInvoicePayment } from "../../ui/treasury/payments/invoicePayments";
import { depositInstrumentToBank, markInstrumentUnpaid } from "../../ui/treasury/instruments/instruments";
import { createExpense } from "../../ui/treasury/expenses/expenses";
import { createRecette } from "../../ui/treasury/receipts/recettes";
import { createTreasuryTransfer } from "../../ui/treasury/transfers/treasuryTransfers";
import { createManualReleveEntry } from "../../ui/treasury/statements/manualReleveEntries";
import { createOpeningInstrument, createOpeningEngagement } from "../../ui/treasury/opening/openingSituation";
import { saveSupplier } from "../../ui/purchasing/services/suppliers";
import { createSupplierPurchaseOrder } from "../../ui/purchasing/services/supplierPurchaseOrders";
import { createGoodsReceipt } from "../../ui/purchasing/services/goodsReceipts";
import { createSupplierInvoice } from "../../ui/purchasing/services/supplierInvoices";
import { createEmployee } from "../../ui/staff/services/employees";
import { setPresenceStatus } from "../../ui/staff/services/presence";

let host: TestHost;
let browser: Browser;

// Today: the statements open on the current month.
const DATE = toLocalIsoDate();
const CLIENT = "Société Méditerranéenne de Distribution et de Services";
const SUPPLIER = "Établissements Ben Ammar pour l'Équipement Industriel";
const BANK = "Banque Internationale Arabe de Tunisie";
// A CCB (RIB) is 20 digits without a blank: it cannot wrap.
const CCB = "08123000123456789012";

async function seed() {
  const db = await initDatabase();
  const clientId = await createClient({
    societe: CLIENT,
    nom: "Karim Ben Salah",
    identifiant: "1234567/A/M/000",
    ville: "Sfax",
    pays: "Tunisie",
    num_tel: "+216 74 000 000",
    email: "comptabilite@mediterraneenne-distribution.tn",
  });
  await db.execute(
    "INSERT INTO products (id, name, barcode, category, buy_price, sell_price, stock) VALUES (1, ?, 'QUI-0001', 'Quincaillerie et visserie industrielle', 1.5, 2.5, 40)",
    ["Vis inox tête fraisée six pans creux 6 x 40 mm"],
  );
  const bankId = await createBankAccount({
    account_name: "Compte courant principal",
    bank_name: BANK,
    account_number: CCB,
    account_holder: "Velmora SARL",
    account_type: "associe",
    starting_balance: 1000,
  });
  const line = { product_id: 1, quantity: 12, unit_price: 2.5, tva_rate: 19 };
  await createQuotation({ document_number: "DEV-00001", client_id: clientId, date: DATE, status: "draft", total_amount: 36.7, items: [line] });
  await createSalesOrder({ client_id: clientId, date: DATE, delivery_date: "2024-05-20", items: [line] });
  await db.execute("INSERT INTO delivery_notes (document_number, client_id, date, status) VALUES ('BL-00001', ?, ?, 'pending')", [clientId, DATE]);
  await db.execute("INSERT INTO delivery_note_items (delivery_note_id, product_id, quantity, unit_price, tva_rate) VALUES (1, 1, 12, 2.5, 19)");
  for (const [number, reference] of [
    ["FC-00001", "CHQ-4471201"],
    ["FC-00002", "CHQ-4471202"],
    ["FC-00003", "CHQ-4471203"],
  ]) {
    const { lastInsertId: invoiceId } = await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, total_amount) VALUES (?, ?, ?, 1000, 190, 1191)",
      [number, clientId, DATE],
    );
    await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (?, 1, 400, 2.5, 1000, 19)", [invoiceId]);
    await recordInvoicePayment({
      invoiceId,
      clientId,
      clientName: CLIENT,
      invoiceNumber: number,
      amount: 1191,
      date: DATE,
      paymentMethod: "check",
      reference,
      bank: BANK,
      ccb: CCB,
      dueDate: "2024-06-30",
    });
  }
  await depositInstrumentToBank(2, bankId);
  await depositInstrumentToBank(3, bankId);
  await markInstrumentUnpaid(3);
  await db.execute(
    "INSERT INTO credit_notes (document_number, client_id, invoice_id, date, status, amount, subtotal, tva_amount, total_amount) VALUES ('FA-00001-01', ?, 1, ?, 'available', 29.75, 25, 4.75, 29.75)",
    [clientId, DATE],
  );
  await createExpense({
    date: DATE,
    libelle: "Fournitures de bureau et consommables informatiques",
    partie_prenante: "Librairie Centrale de Tunis",
    objet: "Papier, cartouches d'encre et classeurs pour le service comptable",
    montant_ttc: 1250.75,
    valeur_tva: 199.7,
    type_reglement: "cash",
  });
  await createRecette({
    date: DATE,
    libelle: "Loyer du dépôt de Sfax, route de Gabès, pour le trimestre en cours",
    partie_versante: "Société Immobilière du Sud et du Centre de la Tunisie",
    montant: 1500,
    payment_method: "cash",
  });
  await createTreasuryTransfer({ type: "caisse_to_bank", date: DATE, amount: 500, reference: "VIR-2024-0001", toBankId: bankId });
  await createManualReleveEntry({
    scope: "caisse",
    date: DATE,
    partie: "Caisse principale du magasin de Sfax",
    libelle: "Écart de caisse constaté à la clôture de la journée",
    movementType: "credit",
    amount: 12.5,
  });
  await createManualReleveEntry({
    scope: "bank",
    bankAccountId: bankId,
    date: DATE,
    partie: BANK,
    libelle: "Frais de tenue de compte et commissions sur effets remis à l'encaissement",
    movementType: "debit",
    amount: 15,
  });
  await createOpeningInstrument({
    client_id: clientId,
    client_name: CLIENT,
    type: "check",
    reference: "OUV-000123",
    amount: 2500,
    payment_date: "2023-12-15",
    due_date: "2024-01-15",
    bank: BANK,
    ccb: CCB,
  });
  await createOpeningEngagement({
    partie_prenante: SUPPLIER,
    type: "traite",
    reference: "TR-000987",
    amount: 4200,
    payment_date: "2023-12-20",
    due_date: "2024-02-20",
    bank: BANK,
    ccb: CCB,
    bank_account_id: bankId,
  });
  await saveSupplier({
    societe: SUPPLIER,
    address: "Zone industrielle de Poulina, route de Gabès km 4, Sfax",
    portable: "+216 98 000 000",
    email: "commercial@benammar-equipement.tn",
    type_identifiant: "1",
    identifiant: "0000000A",
    categorie_contribuable: "PM",
    date_naissance: "",
    pays_identifiant: "TN",
    is_resident: 1,
    activite: "Équipement industriel",
  });
  const supplierLine = {
    product_id: 1,
    product_name: "Vis inox tête fraisée six pans creux 6 x 40 mm",
    quantity: 100,
    unit_price: 1.5,
    remise: 0,
    tva_rate: 19,
    total: 150,
    tva_amount: 28.5,
  };
  const supplierDocument = (number: string) => ({
    document_number: number,
    fournisseur_id: 1,
    date: DATE,
    subtotal: 150,
    tva_amount: 28.5,
    total_amount: 178.5,
    effective_tva_rate: 0.19,
    lines: [supplierLine],
  });
  await createSupplierPurchaseOrder(supplierDocument("BCF-2024-0001"));
  await createGoodsReceipt(supplierDocument("BR-2024-0001"));
  await createSupplierInvoice({ ...supplierDocument("FF-2024-0001"), applyStockMovements: false });
  const employeeId = await createEmployee({
    first_name: "Mohamed Amine",
    last_name: "Ben Youssef",
    cin: "09876543",
    phone: "+216 20 000 000",
    email: "m.benyoussef@velmora.tn",
    position: "Responsable logistique et approvisionnement",
    salary_base: 1450,
    hire_date: "2021-09-01",
  });
  await setPresenceStatus(employeeId, DATE, "present");
}

beforeAll(async () => {
  [host, browser] = await Promise.all([startHost(), launchBrowser()]);
  await seed();
  ({ page, errors } = await openAppWithAccess(browser, host.url));
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

let page: Page;
let errors: string[];

interface ListPage {
  name: string;
  path: string[];
  entry: string;
  heading: string;
  // Text of the seeded row whose actions are looked for.
  row: string;
  actions: string[];
  prepare?: () => Promise<void>;
}

const PAGES: ListPage[] = [
  { name: "articles", path: [], entry: "Article", heading: "Gestion des articles", row: "QUI-0001", actions: ["Modifier", "Supprimer"] },
  {
    name: "quotations",
    path: ["Vente"],
    entry: "Devis",
    heading: "Devis",
    row: "DEV-00001",
    actions: ["→ BC", "Rejeter", "Modifier", "Supprimer", "Voir / Imprimer"],
  },
  {
    name: "sales orders",
    path: ["Vente"],
    entry: "Bon de commande",
    heading: "Bons de Commande",
    row: "BC-00001",
    actions: ["Modifier", "Voir / Imprimer", "Confirmer", "Avance", "Créer BL", "Annulation", "Supprimer ce bon de commande"],
  },
  {
    name: "delivery notes",
    path: ["Vente"],
    entry: "Bon de livraison",
    heading: "Bons de Livraison",
    row: "BL-00001",
    actions: ["Créer Facture", "Modifier", "Supprimer", "Voir / Imprimer"],
  },
  {
    name: "invoices",
    path: ["Vente"],
    entry: "Facture client",
    heading: "Factures Clients",
    row: "FC-00003",
    actions: ["Détails", "Modifier", "Voir / Imprimer", "Paiement", "Supprimer cette facture"],
  },
  {
    name: "credit notes",
    path: ["Vente"],
    entry: "Facture d'avoir",
    heading: "Facture d'Avoir",
    row: "FA-00001-01",
    actions: ["Modifier", "Supprimer", "Voir / Imprimer", "Rembourser", "Attacher"],
  },
  { name: "clients", path: [], entry: "Clients", heading: "Gestion des clients", row: "Karim", actions: ["Fiche client", "Modifier", "Supprimer"] },
  {
    name: "client statement",
    path: [],
    entry: "Clients",
    heading: "Gestion des clients",
    row: "FC-00001",
    actions: [],
    prepare: () => page.getByRole("button", { name: "Fiche client" }).click(),
  },
  { name: "employees", path: ["Employés"], entry: "Liste des employés", heading: "Employés", row: "09876543", actions: ["Modifier"] },
  {
    name: "presence",
    path: ["Employés"],
    entry: "Présence",
    heading: "Présence",
    row: "Ben Youssef",
    actions: ["Présent", "Absent", "Retard"],
  },
  {
    name: "suppliers",
    path: ["Fournisseurs"],
    entry: "Liste des fournisseurs",
    heading: "Gestion des fournisseurs",
    row: "Ben Ammar",
    actions: ["Modifier", "Supprimer"],
  },
  {
    name: "supplier purchase orders",
    path: ["Fournisseurs"],
    entry: "Bon de commande",
    heading: "Bon de commande fournisseur",
    row: "BCF-2024-0001",
    actions: ["Voir", "Modifier", "Supprimer"],
  },
  {
    name: "goods receipts",
    path: ["Fournisseurs"],
    entry: "Bon de réception",
    heading: "Bon de réception",
    row: "BR-2024-0001",
    actions: ["Voir", "Modifier", "Supprimer"],
  },
  {
    name: "supplier invoices",
    path: ["Fournisseurs"],
    entry: "Factures fournisseurs",
    heading: "Factures fournisseur",
    row: "FF-2024-0001",
    actions: ["Modifier", "Voir / Imprimer", "Paiement", "RS XML", "Supprimer cette facture fournisseur"],
  },
  { name: "expenses", path: [], entry: "Dépenses", heading: "Dépenses", row: "Librairie", actions: ["Modifier", "Supprimer"] },
  { name: "receipts", path: [], entry: "Recettes", heading: "Recettes", row: "Loyer", actions: ["Modifier la recette", "Supprimer la recette"] },
  {
    name: "portfolio",
    path: ["Trésorerie"],
    entry: "Portefeuille",
    heading: "Portefeuille",
    row: "CHQ-4471201",
    actions: ["Vers banque", "Vers caisse"],
  },
  {
    name: "bank instruments",
    path: ["Trésorerie"],
    entry: "Instruments bancaires",
    heading: "Instruments en banque",
    row: "CHQ-4471202",
    actions: ["Marquer encaissé", "Mettre en impayé"],
  },
  {
    name: "unpaid instruments",
    path: ["Trésorerie"],
    entry: "Impayés",
    heading: "Impayés",
    row: "CHQ-4471203",
    actions: ["Apurer", "Marquer en perte"],
  },
  {
    name: "transfers",
    path: ["Trésorerie"],
    entry: "Mouvements",
    heading: "Mouvements",
    row: "VIR-2024-0001",
    actions: ["Modifier le mouvement", "Supprimer le mouvement"],
  },
  {
    name: "cash statement",
    path: ["Trésorerie", "Relevés"],
    entry: "Relevé de caisse",
    heading: "Relevé de caisse",
    row: "Écart de caisse",
    actions: ["Modifier", "Supprimer"],
  },
  {
    name: "bank account statement",
    path: ["Trésorerie", "Relevés"],
    entry: "Relevé par CCB",
    heading: "Relevé par CCB",
    row: "Frais de tenue",
    actions: ["Modifier", "Supprimer"],
    prepare: async () => {
      await page.selectOption("#releve-ccb-account", { index: 1 });
    },
  },
  {
    name: "all bank accounts statement",
    path: ["Trésorerie", "Relevés"],
    entry: "Relevé des CCB",
    heading: "Relevé des CCB",
    row: "Frais de tenue",
    actions: ["Modifier", "Supprimer"],
  },
  {
    name: "payments",
    path: [],
    entry: "Règlements",
    heading: "Gestion des règlements",
    row: "00001",
    actions: ["Voir / Imprimer", "Modifier le règlement", "Supprimer le règlement"],
  },
  { name: "sales statistics", path: ["Statistiques"], entry: "Vente", heading: "Statistiques de vente", row: "TND", actions: [] },
  { name: "purchase statistics", path: ["Statistiques"], entry: "Achat", heading: "Statistiques d'achat", row: "TND", actions: [] },
  ...["Liste des factures", "Liste des impayés", "Liste des bons de livraison", "Fiche Inventaire", "Solde des clients"].map(
    (report): ListPage => ({
      name: `report "${report}"`,
      path: [],
      entry: "États",
      heading: "États",
      row: report === "Fiche Inventaire" ? "Vis inox" : "Méditerranéenne",
      actions: [],
      prepare: async () => {
        await page.getByRole("radio", { name: report, exact: true }).click();
        await page.getByRole("button", { name: "Afficher" }).click();
      },
    }),
  ),
  {
    name: "opening instruments",
    path: ["Utilitaires"],
    entry: "Ancienne situation",
    heading: "Ancienne situation",
    row: "OUV-000123",
    actions: ["Modifier", "Supprimer"],
  },
  {
    name: "opening bank commitments",
    path: ["Utilitaires"],
    entry: "Ancienne situation",
    heading: "Ancienne situation",
    row: "TR-000987",
    actions: ["Modifier", "Supprimer"],
    prepare: () => page.getByRole("button", { name: /Insertion engagement bancaire/ }).click(),
  },
  {
    name: "bank accounts (settings)",
    path: [],
    entry: "Paramètres",
    heading: "Paramètres",
    row: "Compte courant principal",
    actions: ["Modifier", "Supprimer"],
  },
];

// Shows the list page with its seeded row; answers that row.
async function openList({ path, entry, heading, row, prepare }: ListPage): Promise<Locator> {
  await goTo(page, path, entry);
  await page.locator("main").getByRole("heading", { name: heading, exact: true }).first().waitFor();
  await prepare?.();
  const line = page.locator("main tbody tr").filter({ hasText: row }).first();
  await line.waitFor();
  return line;
}

it.each(PAGES)("shows every column and row action of the $name list", async (list) => {
  const line = await openList(list);
  const { actions } = list;
  for (const action of actions) expect(await line.getByRole("button", { name: action, exact: true }).count(), action).toBeGreaterThan(0);
  expect(await hiddenInMain(page)).toEqual([]);
  expect(errors).toEqual([]);
});

it.each(PAGES)("shows the $name list with no serious accessibility fault", async (list) => {
  await openList(list);
  const faults = await accessibilityFaults(page);
  expect(faults, faults.join("\n")).toEqual([]);
});

it("shows the dashboard with no serious accessibility fault", async () => {
  await goTo(page, [], "Tableau de bord");
  await page.locator("main").getByRole("heading", { name: "Tableau de bord", exact: true }).waitFor();
  const faults = await accessibilityFaults(page);
  expect(faults, faults.join("\n")).toEqual([]);
});

it("scrolls the workspace and the print preview's pages from the keyboard", async () => {
  const scrolled = (region: Locator) => region.evaluate((element) => element.scrollTop);
  await goTo(page, [], "Tableau de bord");
  const workspace = page.getByRole("main", { name: "Tableau de bord" });
  await workspace.focus();
  await page.keyboard.press("End");
  await expect.poll(() => scrolled(workspace)).toBeGreaterThan(0);

  const row = await openList(PAGES.find((candidate) => candidate.name === "invoices")!);
  await row.getByRole("button", { name: "Voir / Imprimer", exact: true }).click();
  await page.getByTestId("print-page").first().waitFor();
  const pages = page.getByRole("region", { name: "Pages du document" });
  await pages.focus();
  await page.keyboard.press("End");
  await expect.poll(() => scrolled(pages)).toBeGreaterThan(0);
  await page.keyboard.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });
});

interface DialogCase {
  name: string;
  // The list page it opens from (a name of PAGES).
  list: string;
  // Opens the dialog (and whatever it opens inside) from the page; `row` is the list's seeded row.
  open: (row: Locator) => Promise<void>;
  // What shows once the dialog holds what it loads.
  ready?: () => Locator;
}

const headerButton = (name: string) => () => page.locator("main").getByRole("button", { name, exact: true }).first().click();
const rowButton = (name: string) => (row: Locator) => row.getByRole("button", { name, exact: true }).first().click();
const openDialogs = () => page.locator('[role="dialog"], [role="alertdialog"]');
const newInvoice = headerButton("Nouvelle Facture");

const DIALOGS: DialogCase[] = [
  { name: "new article", list: "articles", open: headerButton("Ajouter un article") },
  { name: "new quotation", list: "quotations", open: headerButton("Nouveau Devis") },
  { name: "sales order advance", list: "sales orders", open: rowButton("Avance") },
  { name: "new invoice", list: "invoices", open: newInvoice },
  {
    name: "invoice's date picker",
    list: "invoices",
    open: async () => {
      await newInvoice();
      await page.click("#inv-date");
    },
    ready: () => page.getByRole("grid"),
  },
  {
    name: "month and year chooser",
    list: "invoices",
    open: async () => {
      await newInvoice();
      await page.click("#inv-date");
      await page.getByRole("button", { name: "Choisir mois et année" }).click();
    },
    ready: () => page.getByRole("textbox", { name: "Année" }),
  },
  {
    name: "client picker",
    list: "invoices",
    open: async () => {
      await newInvoice();
      await page.click("#inv-client");
    },
    ready: () => page.getByRole("row", { name: /Méditerranéenne/ }),
  },
  {
    name: "article picker",
    list: "invoices",
    open: async () => {
      await newInvoice();
      await page.getByRole("region", { name: "Ajouter un article" }).getByRole("button", { name: "Choisir…" }).click();
    },
    ready: () => page.getByRole("row", { name: /QUI-0001/ }),
  },
  { name: "invoice details", list: "invoices", open: rowButton("Détails"), ready: () => page.getByRole("dialog").getByText("FC-00003").first() },
  { name: "print preview", list: "invoices", open: rowButton("Voir / Imprimer"), ready: () => page.getByTestId("print-page").first() },
  {
    name: "new credit note with its invoice",
    list: "credit notes",
    open: async () => {
      await headerButton("Nouvelle Facture d'Avoir")();
      await page.fill("#cn-invoice-search", "FC-00002");
      await page.press("#cn-invoice-search", "Enter");
    },
    ready: () => page.getByTestId("cn-totals"),
  },
  { name: "credit note refund", list: "credit notes", open: rowButton("Rembourser") },
  { name: "credit note attachment", list: "credit notes", open: rowButton("Attacher") },
  { name: "new client", list: "clients", open: headerButton("Nouveau Client") },
  { name: "new employee", list: "employees", open: headerButton("Ajouter un employé") },
  { name: "new supplier", list: "suppliers", open: headerButton("Nouveau Fournisseur") },
  { name: "new supplier invoice", list: "supplier invoices", open: headerButton("Nouvelle facture fournisseur") },
  { name: "supplier invoice payment", list: "supplier invoices", open: rowButton("Paiement") },
  { name: "new expense", list: "expenses", open: headerButton("Ajouter une dépense") },
  { name: "new receipt", list: "receipts", open: headerButton("Ajouter une recette") },
  { name: "new advance", list: "payments", open: headerButton("Nouvelle avance") },
  {
    name: "new bank account",
    list: "bank accounts (settings)",
    open: () => page.getByRole("region", { name: "Comptes bancaires" }).getByRole("button", { name: "Ajouter" }).click(),
  },
];

// Escape closes the innermost dialog or popover; each is waited for before the next.
async function closeDialogs() {
  for (let count = await openDialogs().count(); count > 0; count = await openDialogs().count()) {
    await page.keyboard.press("Escape");
    await expect.poll(() => openDialogs().count()).toBeLessThan(count);
  }
}

it.each(DIALOGS)("shows the $name dialog with no serious accessibility fault", async ({ list, open, ready }) => {
  try {
    const row = await openList(PAGES.find((candidate) => candidate.name === list)!);
    await open(row);
    await (ready?.() ?? openDialogs().last()).waitFor();
    const faults = await accessibilityFaults(page);
    expect(faults, faults.join("\n")).toEqual([]);
  } finally {
    await closeDialogs();
  }
});
