// The two configurations of the statistics view: sales from customer invoices, purchases from
// expenses and supplier invoices.
import {
  getExpensesByLibelle,
  getPurchaseDailyTotals,
  getPurchasesByArticle,
  getPurchasesBySupplier,
  getSalesByArticle,
  getSalesByClient,
  getSalesDailyTotals,
  type StatisticsArticleRow,
  type StatisticsEntityRow,
  type StatisticsRange,
  type StatisticsSummary,
} from "../../services/statisticsQueries";
import type { StatisticsAccent } from "./StatisticsBarChart";

export interface StatisticsConfig {
  title: string;
  subtitle: string;
  accent: StatisticsAccent;
  countCardTitle?: string;
  globalCountColumnLabel?: string;
  chartTitle?: string;
  hideHtAndTva?: boolean;
  entityTabLabel: string;
  entityColumnLabel: string;
  loadGlobal: (range: StatisticsRange) => Promise<StatisticsSummary>;
  loadByEntity: (range: StatisticsRange) => Promise<StatisticsEntityRow[]>;
  loadByArticle: (range: StatisticsRange) => Promise<StatisticsArticleRow[]>;
  loadByLibelle?: (range: StatisticsRange) => Promise<StatisticsEntityRow[]>;
}

export const salesStatisticsConfig: StatisticsConfig = {
  title: "Statistiques de vente",
  subtitle: "Analyse des factures clients : globale, par client et par article.",
  accent: "green",
  countCardTitle: "Nombre de factures",
  globalCountColumnLabel: "Nb factures",
  chartTitle: "Chiffre d'affaires TTC",
  entityTabLabel: "Par client",
  entityColumnLabel: "Client",
  loadGlobal: (range) => getSalesDailyTotals(range),
  loadByEntity: (range) => getSalesByClient(range),
  loadByArticle: (range) => getSalesByArticle(range),
};

export const purchaseStatisticsConfig: StatisticsConfig = {
  title: "Statistiques d'achat",
  subtitle: "Analyse des dépenses et achats : globale, par fournisseur, par article et par libellé.",
  accent: "indigo",
  countCardTitle: "Nombre de dépenses",
  globalCountColumnLabel: "Nb dépenses",
  chartTitle: "Total dépenses TTC",
  hideHtAndTva: true,
  entityTabLabel: "Par fournisseur",
  entityColumnLabel: "Fournisseur",
  loadGlobal: (range) => getPurchaseDailyTotals(range),
  loadByEntity: (range) => getPurchasesBySupplier(range),
  loadByArticle: (range) => getPurchasesByArticle(range),
  loadByLibelle: (range) => getExpensesByLibelle(range),
};

export function countCardTitleOf(config: StatisticsConfig): string {
  return config.countCardTitle ?? (config.hideHtAndTva ? "Nombre de dépenses" : "Nombre de factures");
}
