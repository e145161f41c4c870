// The one place that knows which page belongs to which view.
import type { ReactNode } from "react";
import { ArticlesPage } from "../articles/screens/ArticlesPage";
import { ClientsPage, ClientStatementPage } from "../sales/screens/clients";
import { InvoicesPage } from "../sales/screens/invoices/InvoicesPage";
import { SettingsPage } from "../settings/screens/SettingsPage";
import { DashboardPage } from "../dashboard/screens/DashboardPage";
import { PurchaseStatisticsPage, SalesStatisticsPage } from "../reports/screens/statistics";
import { OpeningSituationPage } from "../treasury/screens/opening/OpeningSituationPage";
import { ExpensesPage } from "../treasury/screens/expenses/ExpensesPage";
import { ReglementsPage } from "../treasury/screens/payments/ReglementsPage";
import { PortfolioView } from "../treasury/screens/portfolio/PortfolioView";
import { EmployeesPage } from "../staff/screens/EmployeesPage";
import { PresencePage } from "../staff/screens/PresencePage";
import { RecettesPage } from "../treasury/screens/receipts/RecettesPage";
import { TreasuryTransfersPage } from "../treasury/screens/transfers/TreasuryTransfersPage";
import { ViewPlaceholder } from "./ViewPlaceholder";
import type { ViewId } from "./views";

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

export const renderViewPage: RenderViewPage = (view, navigation) => {
  switch (view) {
    case "dashboard":
      return <DashboardPage />;
    case "inventory":
      return <ArticlesPage />;
    case "clients":
      return <ClientsPage onViewFiche={(client) => navigation.onViewFiche({ ...client })} />;
    case "fiche-client":
      // Only while a client is selected; otherwise the main area stays empty.
      return navigation.selectedClient ? (
        <ClientStatementPage client={navigation.selectedClient} onBack={navigation.onBack} />
      ) : null;
    case "statistiques-vente":
      return <SalesStatisticsPage />;
    case "statistiques-achat":
      return <PurchaseStatisticsPage />;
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
    case "invoices":
      return <InvoicesPage />;
    default:
      return <ViewPlaceholder view={view} />;
  }
};
