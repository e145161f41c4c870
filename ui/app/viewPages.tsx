// The one place that knows which page belongs to which view. The dashboard, the first view, comes
// with the start-up script; every other page is a script of its own, loaded when its view is first
// shown. To add a page: one `lazyPage` line below and one `case` in `renderViewPage`.
import { Suspense, type ReactElement, type ReactNode } from "react";
import { DashboardPage } from "../dashboard/screens/DashboardPage";
import { lazyScript as lazyPage, type LazyScript } from "../kit/lazyScript";
import type { ViewId } from "./views";

// Each page is the one exported under its name by its module, loaded on first render; a script that
// cannot load because the program stopped is the page's loss.

const ArticlesPage = lazyPage(() => import("../articles/screens/ArticlesPage"), "ArticlesPage");
const ClientsPage = lazyPage(() => import("../clients/screens"), "ClientsPage");
const ClientStatementPage = lazyPage(() => import("../sales/screens/clientStatement/ClientStatementPage"), "ClientStatementPage");
const SettingsPage = lazyPage(() => import("../settings/screens/SettingsPage"), "SettingsPage");
const SalesStatisticsPage = lazyPage(() => import("../reports/screens/statistics"), "SalesStatisticsPage");
const PurchaseStatisticsPage = lazyPage(() => import("../reports/screens/statistics"), "PurchaseStatisticsPage");
const OpeningSituationPage = lazyPage(() => import("../treasury/screens/opening/OpeningSituationPage"), "OpeningSituationPage");
const ExpensesPage = lazyPage(() => import("../treasury/screens/expenses/ExpensesPage"), "ExpensesPage");
const ReglementsPage = lazyPage(() => import("../treasury/screens/payments/ReglementsPage"), "ReglementsPage");
const PortfolioView = lazyPage(() => import("../treasury/screens/portfolio/PortfolioView"), "PortfolioView");
const EmployeesPage = lazyPage(() => import("../staff/screens/EmployeesPage"), "EmployeesPage");
const PresencePage = lazyPage(() => import("../staff/screens/PresencePage"), "PresencePage");
const RecettesPage = lazyPage(() => import("../treasury/screens/receipts/RecettesPage"), "RecettesPage");
const TreasuryTransfersPage = lazyPage(() => import("../treasury/screens/transfers/TreasuryTransfersPage"), "TreasuryTransfersPage");
const QuotationsPage = lazyPage(() => import("../sales/screens/quotations/QuotationsPage"), "QuotationsPage");
const SalesOrdersPage = lazyPage(() => import("../sales/screens/orders/SalesOrdersPage"), "SalesOrdersPage");
const CreditNotesPage = lazyPage(() => import("../sales/screens/creditNotes/CreditNotesPage"), "CreditNotesPage");
const ReportsPage = lazyPage(() => import("../reports/screens/reports/ReportsPage"), "ReportsPage");
const CaisseStatementPage = lazyPage(() => import("../treasury/screens/statements/StatementPages"), "CaisseStatementPage");
const BankStatementPage = lazyPage(() => import("../treasury/screens/statements/StatementPages"), "BankStatementPage");
const AllBanksStatementPage = lazyPage(() => import("../treasury/screens/statements/StatementPages"), "AllBanksStatementPage");
const SuppliersPage = lazyPage(() => import("../purchasing/screens/suppliers/SuppliersPage"), "SuppliersPage");
const SupplierPurchaseOrdersPage = lazyPage(() => import("../purchasing/screens/orders/SupplierPurchaseOrdersPage"), "SupplierPurchaseOrdersPage");
const GoodsReceiptsPage = lazyPage(() => import("../purchasing/screens/receipts/GoodsReceiptsPage"), "GoodsReceiptsPage");
const SupplierInvoicesPage = lazyPage(() => import("../purchasing/screens/invoices/SupplierInvoicesPage"), "SupplierInvoicesPage");
const DeliveryNotesPage = lazyPage(() => import("../sales/screens/deliveryNotes/DeliveryNotesPage"), "DeliveryNotesPage");
const InvoicesPage = lazyPage(() => import("../sales/screens/invoices/InvoicesPage"), "InvoicesPage");

// A `clients` row, as the clients page hands it to the client statement.
export interface SelectedClient {
  id: number;
  [column: string]: unknown;
}

export interface ViewNavigation {
  selectedClient: SelectedClient | null;
  // For the clients page: shows the statement of `client`.
  onViewFiche: (client: SelectedClient) => void;
  // For the client statement: back to the clients page.
  onBack: () => void;
}

export type RenderViewPage = (view: ViewId, navigation: ViewNavigation) => ReactNode;
// Loads the script of a view's page ahead of its first showing; null when there is none to load.
export type PreloadViewPage = (view: ViewId, navigation: ViewNavigation) => Promise<unknown> | null;

// The short waiting text of the main area while a page's script loads.
export const PAGE_LOADING = <p className="p-6 text-sm text-slate-500">Chargement…</p>;

export const renderViewPage: RenderViewPage = (view, navigation) => <Suspense fallback={PAGE_LOADING}>{viewPage(view, navigation)}</Suspense>;

// Loads the script of the page `element` draws when it is one of its own not loaded yet.
export function preloadPageOf(element: ReactElement | null): Promise<unknown> | null {
  const page = element?.type as Partial<LazyScript> | undefined;
  return page?.isLoaded?.() === false && page.preload ? page.preload() : null;
}

export const preloadViewPage: PreloadViewPage = (view, navigation) => preloadPageOf(viewPage(view, navigation));

// Every view has its page: the switch covers every id, which the return type (no undefined) proves.
function viewPage(view: ViewId, navigation: ViewNavigation): ReactElement | null {
  switch (view) {
    case "dashboard":
      return <DashboardPage />;
    case "inventory":
      return <ArticlesPage />;
    case "quotations":
      return <QuotationsPage />;
    case "sales-orders":
      return <SalesOrdersPage />;
    case "clients":
      return <ClientsPage onViewFiche={(client) => navigation.onViewFiche({ ...client })} />;
    case "fiche-client":
      // Only while a client is selected; otherwise the main area stays empty.
      return navigation.selectedClient ? (
        <ClientStatementPage client={navigation.selectedClient} onBack={navigation.onBack} />
      ) : null;
    case "credit-notes":
      return <CreditNotesPage />;
    case "statistiques-vente":
      return <SalesStatisticsPage />;
    case "statistiques-achat":
      return <PurchaseStatisticsPage />;
    case "etats":
      return <ReportsPage />;
    case "parametres":
      return <SettingsPage />;
    case "reglements":
      return <ReglementsPage />;
    // One fresh instance per view: switching views starts over with closed dialogs.
    case "tresorerie-portefeuille":
      return <PortfolioView key={view} view="portefeuille" />;
    case "tresorerie-banque":
      return <PortfolioView key={view} view="banque" />;
    case "tresorerie-impayes":
      return <PortfolioView key={view} view="impayes" />;
    case "ancienne-situation":
      return <OpeningSituationPage />;
    case "employees":
      return <EmployeesPage />;
    case "presence":
      return <PresencePage />;
    case "recettes":
      return <RecettesPage />;
    case "tresorerie-mouvements":
      return <TreasuryTransfersPage />;
    case "depenses":
      return <ExpensesPage />;
    case "tresorerie-releve-caisse":
      return <CaisseStatementPage />;
    case "tresorerie-releve-ccb":
      return <BankStatementPage />;
    case "tresorerie-releves-ccbs":
      return <AllBanksStatementPage />;
    case "fournisseurs":
      return <SuppliersPage />;
    case "supplier-purchase-orders":
      return <SupplierPurchaseOrdersPage />;
    case "goods-receipts":
      return <GoodsReceiptsPage />;
    case "supplier-invoices":
      return <SupplierInvoicesPage />;
    case "delivery-notes":
      return <DeliveryNotesPage />;
    case "invoices":
      return <InvoicesPage />;
  }
}
