// @vitest-environment jsdom
// Every list, card and statement whose read fails says why where its data would be, with a
// "Réessayer" that reads again, and never reads as empty. The read is made to fail by taking its
// table away, which the host refuses with the engine's text; "Réessayer" once it is back shows the
// page as it is. A list still being read says so, never that it is empty.
import "../../tests/support/dom";
import type { ReactNode } from "react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { startHost, type TestHost } from "../../tests/support/host";
import { AccessProvider } from "../access";
import type { Database } from "../data/database";
import { getDatabase } from "../data/handles";
import { initDatabase } from "../data/init";
import { ArticlePickerDialog } from "../articles/screens/picker/ArticlePickerDialog";
import { OrderedStockDialog } from "../articles/screens/stock/OrderedStockDialog";
import { StockMovementHistoryDialog } from "../articles/screens/stock/StockMovementHistoryDialog";
import { ClientPickerDialog } from "../clients/screens/ClientPickerDialog";
import { SupplierInvoicePaymentDialog } from "../purchasing/screens/invoices/SupplierInvoicePaymentDialog";
import { SupplierInvoiceEditorDialog } from "../purchasing/screens/SupplierInvoiceEditorDialog";
import type { SupplierInvoiceListRow } from "../purchasing/services/supplierInvoiceList";
import { CreditNoteAttachDialog } from "../sales/screens/creditNotes/CreditNoteAttachDialog";
import { CreditNoteRefundDialog } from "../sales/screens/creditNotes/CreditNoteRefundDialog";
import { InvoicePaymentDialog } from "../sales/screens/invoices/InvoicePaymentDialog";
import { AdvanceDialog } from "../sales/screens/orders/AdvanceDialog";
import type { CreditNoteRecord } from "../sales/services/creditNotes";
import type { SalesOrderListRow } from "../sales/services/salesOrders";
import { SalaryPaymentDialog } from "../staff/screens/SalaryPaymentDialog";
import type { MonthlyPresenceSummaryRow } from "../staff/services/presence";
import { ExpenseLabelPicker } from "../treasury/screens/expenses/ExpenseLabelPicker";
import { ExpensesExportDialog } from "../treasury/screens/expenses/ExpensesExportDialog";
import { NewExpenseDialog } from "../treasury/screens/expenses/NewExpenseDialog";
import { NewAdvanceDialog } from "../treasury/screens/payments/NewAdvanceDialog";
import { ManualReleveEntryDialog } from "../treasury/screens/statements/ManualReleveEntryDialog";
import { renderViewPage } from "./viewPages";
import type { ViewId } from "./views";

let host: TestHost;
let db: Database;
beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
  // A label the expense export offers, and a statement line to change.
  await db.execute("INSERT INTO depense_libelles (label) VALUES ('Fournitures')");
  await db.execute(
    "INSERT INTO manual_releve_entries (scope, date, partie, libelle, movement_type, amount) VALUES ('caisse', '2024-01-01', 'Banque', 'Fonds de caisse', 'credit', 100)",
  );
});
afterAll(() => host.stop());
afterEach(() => vi.restoreAllMocks());

const navigation = { selectedClient: { id: 1 }, onViewFiche: () => {}, onBack: () => {} };

// What a screen shows once its read succeeded: elements whose text matches, or those a query finds.
type Shown = RegExp | (() => HTMLElement[]);
const shownNow = (shown: Shown) => (shown instanceof RegExp ? screen.queryAllByText(shown) : shown());

// Renders `shown` with `table` away and takes the steps of `open` (a tab, a payment method): it shows
// `reads` failures with the engine's text and never `empty`; with the table back, "Réessayer" on each
// shows the screen as it is.
async function failsThenReads(shown: ReactNode, table: string, empty: Shown, { reads = 1, open }: { reads?: number; open?: Step } = {}) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  await db.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  let renamed = true;
  try {
    render(shown);
    const user = userEvent.setup();
    await open?.(user);
    await waitFor(() => expect(screen.getAllByRole("alert")).toHaveLength(reads), { timeout: 20000 });
    const failures = screen.getAllByRole("alert");
    for (const failure of failures) {
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table:");
    }
    expect(shownNow(empty)).toEqual([]);

    await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
    renamed = false;
    for (const failure of failures) await user.click(within(failure).getByRole("button", { name: "Réessayer" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    await waitFor(() => expect(shownNow(empty).length).toBeGreaterThan(0));
  } finally {
    if (renamed) await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  }
}

type Step = (user: UserEvent) => Promise<void>;
const click =
  (name: string | RegExp): Step =>
  async (user) =>
    user.click(await screen.findByRole("button", { name }, { timeout: 20000 }));
const pick =
  (name: string): Step =>
  async (user) =>
    user.click(await screen.findByRole("radio", { name }, { timeout: 20000 }));

// The view, the table its read needs, its empty text; and how many of its reads need that table.
const VIEWS: [ViewId, string, RegExp, number?][] = [
  ["invoices", "invoices", /^Aucune facture trouvée$|facture\(s\) trouvée/],
  ["sales-orders", "sales_orders", /^Aucune commande trouvée$|commande\(s\) trouvée/],
  ["credit-notes", "credit_notes", /^Aucun avoir trouvé$|avoir\(s\) trouvé/],
  ["supplier-invoices", "supplier_invoices", /^Aucune facture trouvée$/],
  ["supplier-purchase-orders", "supplier_purchase_orders", /^Aucun bon de commande trouvé$/],
  ["goods-receipts", "goods_receipts", /^Aucun bon de réception trouvé$/],
  ["quotations", "quotations", /^Aucun devis trouvé$|devis trouvé\(s\)/],
  ["delivery-notes", "delivery_notes", /^Aucun bon de livraison trouvé$|bon\(s\) de livraison trouvé/],
  ["inventory", "products", /^Aucun article dans l'inventaire$/],
  ["clients", "clients", /^Aucun client enregistré$/],
  ["fournisseurs", "fournisseurs", /^Aucun fournisseur enregistré$/],
  ["employees", "employees", /^Aucun employé trouvé$/],
  ["presence", "employees", /^Aucun employé actif$/, 2],
  ["depenses", "depenses", /^Aucune dépense$|dépense\(s\)$/],
  ["recettes", "recettes", /^Aucune recette trouvée\.$|recette\(s\)$/],
  ["reglements", "reglements", /^Aucun règlement enregistré$|règlement\(s\)/],
  ["tresorerie-mouvements", "treasury_transfers", /^Aucun mouvement$/],
  ["tresorerie-portefeuille", "portefeuille_items", /^Aucun instrument$/],
  ["tresorerie-releve-caisse", "caisse_movements", /^Aucun mouvement sur cette période\.$/],
  ["tresorerie-releves-ccbs", "bank_account_movements", /^Aucun mouvement sur cette période\.$/],
  ["fiche-client", "invoices", /^Aucune transaction$/, 2],
  ["ancienne-situation", "portefeuille_items", /^Aucune opération trouvée$/],
  ["statistiques-vente", "invoices", /^Aucune donnée à afficher\.$/],
  ["parametres", "bank_accounts", /^Aucun compte enregistré$/],
  ["parametres", "caisse_movements", /^Solde caisse actuel: 0\.000 TND$/],
];
const viewPage = (view: ViewId) => <AccessProvider>{renderViewPage(view, navigation)}</AccessProvider>;

describe("a list whose read fails", () => {
  it.each(VIEWS)("%s shows the reason and reads again", async (view, table, empty, reads = 1) => {
    await failsThenReads(viewPage(view), table, empty, { reads });
  });

  // The choices of a page's field, and how many reads need the table (a list beside it): the
  // account of the bank instruments, of a bank engagement, the employees and clients of a report.
  it.each<[ViewId, string, RegExp, number, Step?]>([
    ["tresorerie-banque", "bank_accounts", /^Tous les comptes$/, 2],
    ["ancienne-situation", "bank_accounts", /^Sélectionner un compte…$/, 2, click(/^Insertion engagement bancaire/)],
    ["etats", "employees", /^Aucun employé trouvé dans la base de données\.$/, 1, pick("Fiche de paie")],
    ["etats", "clients", /^Sélectionner un client…$/, 1, pick("Fiche client")],
  ])("%s shows why its choices of %s are missing and reads them again", async (view, table, shown, reads, open) => {
    await failsThenReads(viewPage(view), table, shown, { reads, open });
  });
});

describe("a dialog's list whose read fails", () => {
  const nothing = () => {};
  const saved = async () => {};
  const order = { id: 1, document_number: "BC-00001", client_id: 1, client_name: "Sté Jasmin", total_amount: 100 } as SalesOrderListRow;
  const creditNote = { id: 1, document_number: "AV-00001", client_id: 1, client_name: "Sté Jasmin", available_amount: 50 } as CreditNoteRecord;
  const employee = {
    employee_id: 1,
    first_name: "Sami",
    last_name: "Aloui",
    salary_base: 900,
    salary_period: "mensuel",
    estimated_pay: 900,
    paid_amount: 0,
  } as unknown as MonthlyPresenceSummaryRow;
  const supplierInvoice = { id: 1, document_number: "FF-1", fournisseur_name: "Sté Nour", total_amount: 80, paid_amount: 0 } as SupplierInvoiceListRow;
  const transfer = click("Virement");
  // The account list of a payment's fields, shown for a transfer.
  const incomingAccounts = /^Sélectionner\.\.\.$/;
  const outgoingAccounts = /^Sélectionner…$/;
  it.each<[string, ReactNode, string, Shown, Step?]>([
    ["the article picker", <ArticlePickerDialog key="a" isOpen onClose={nothing} onSelect={nothing} />, "products", /^Aucun article enregistré$/],
    ["the client picker", <ClientPickerDialog key="c" isOpen onClose={nothing} onSelect={nothing} />, "clients", /^Aucun client enregistré$/],
    ["the stock movements", <StockMovementHistoryDialog key="m" open onOpenChange={nothing} />, "stock_movement_groups", /^Aucun mouvement trouvé$/],
    ["the ordered stock", <OrderedStockDialog key="o" open onOpenChange={nothing} />, "sales_orders", /^Aucune ligne de commande ouverte$/],
    [
      "an invoice's payment (the client's advance)",
      <InvoicePaymentDialog key="p" isOpen onClose={nothing} onPaid={nothing} invoiceId={1} invoiceNumber="FC-00001" clientId={1} clientName="Sté Jasmin" totalAmount={80} alreadyPaid={0} />,
      "reglements",
      /^Montant du paiement \(TND\) \*$/,
    ],
    [
      "an invoice's payment (the accounts)",
      <InvoicePaymentDialog key="pa" isOpen onClose={nothing} onPaid={nothing} invoiceId={1} invoiceNumber="FC-00001" clientId={1} clientName="Sté Jasmin" totalAmount={80} alreadyPaid={0} />,
      "bank_accounts",
      incomingAccounts,
      transfer,
    ],
    ["an order's advance", <AdvanceDialog key="ad" target={order} onClose={nothing} onSaved={saved} />, "bank_accounts", incomingAccounts, transfer],
    ["a client's advance", <NewAdvanceDialog key="na" open onClose={nothing} onSaved={nothing} />, "bank_accounts", incomingAccounts, transfer],
    ["a credit note's refund", <CreditNoteRefundDialog key="r" isOpen onClose={nothing} onRefunded={nothing} creditNote={creditNote} />, "bank_accounts", outgoingAccounts, transfer],
    ["a salary payment", <SalaryPaymentDialog key="s" row={employee} onClose={nothing} onSaved={nothing} />, "bank_accounts", outgoingAccounts, transfer],
    ["a new expense", <NewExpenseDialog key="e" open onClose={nothing} onSaved={nothing} onLibelleRenamed={nothing} />, "bank_accounts", outgoingAccounts, transfer],
    [
      "a supplier invoice's payment",
      <SupplierInvoicePaymentDialog key="sp" open onOpenChange={nothing} invoice={supplierInvoice} onPaid={nothing} />,
      "bank_accounts",
      outgoingAccounts,
      transfer,
    ],
    ["a credit note's attachment", <CreditNoteAttachDialog key="at" isOpen onClose={nothing} onAttached={nothing} creditNote={creditNote} />, "invoices", /^Aucune facture impayée pour ce client\.$/],
    ["the expense labels", <ExpenseLabelPicker key="l" isOpen onClose={nothing} onSelect={nothing} />, "depense_libelles", /^Aucun libellé enregistré — ajoutez-en un ci-dessous\.$|enregistré\(s\)$/],
    ["the labels of the expense export", <ExpensesExportDialog key="x" open onOpenChange={nothing} initialDateFrom="" initialDateTo="" />, "depense_libelles", /^Fournitures$/],
    ["the suppliers of a supplier invoice", <SupplierInvoiceEditorDialog key="si" isOpen onClose={nothing} onSave={nothing} />, "fournisseurs", /^Choisir un fournisseur…$/],
    [
      "a statement line to change",
      <ManualReleveEntryDialog key="ml" open onOpenChange={nothing} scope="caisse" bankId="" requireBankPick={false} editEntryId={1} onSaved={nothing} />,
      "manual_releve_entries",
      () => screen.queryAllByDisplayValue("Fonds de caisse"),
    ],
  ])("%s shows the reason and reads again", async (_name, dialog, table, shown, open) => {
    await failsThenReads(<AccessProvider>{dialog}</AccessProvider>, table, shown, { open });
  });
});

// Holds the main handle in a transaction of its own: every statement sent on it meanwhile waits.
function holdMainHandle(): () => Promise<void> {
  let release = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  const held = getDatabase().transaction(() => gate);
  return async () => {
    release();
    await held;
  };
}

describe("a list still being read", () => {
  // The settings page's cards are in its own tests.
  it.each(VIEWS.filter(([view]) => view !== "parametres"))("%s says it is loading, never that it is empty", async (view, _table, empty) => {
    // Once shown, a page's script is loaded: the next display is the page itself, at once.
    const first = render(viewPage(view));
    await waitFor(() => expect(screen.queryAllByText(empty).length).toBeGreaterThan(0), { timeout: 20000 });
    first.unmount();

    const release = holdMainHandle();
    try {
      render(viewPage(view));
      expect(screen.queryAllByText(empty)).toEqual([]);
      expect(screen.queryAllByText(/^Chargement/).length).toBeGreaterThan(0);
    } finally {
      await release();
    }
    await waitFor(() => expect(screen.queryAllByText(empty).length).toBeGreaterThan(0));
  });
});
