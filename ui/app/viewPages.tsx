// The one place that knows which page belongs to which view.
import type { ReactNode } from "react";
import { ArticlesPage } from "../articles/screens/ArticlesPage";
import { ClientsPage, ClientStatementPage } from "../sales/screens/clients";
import { DashboardPage } from "../dashboard/screens/DashboardPage";
import { PurchaseStatisticsPage, SalesStatisticsPage } from "../reports/screens/statistics";
import { ExpensesPage } from "../treasury/screens/expenses/ExpensesPage";
import { ReglementsPage } from "../treasury/screens/payments/ReglementsPage";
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
    case "reglements":
      return <ReglementsPage />;
    case "depenses":
      return <ExpensesPage />;
    default:
      return <ViewPlaceholder view={view} />;
  }
};
