import { StatisticsView } from "./StatisticsView";
import { purchaseStatisticsConfig, salesStatisticsConfig } from "./statisticsConfig";

export function SalesStatisticsPage() {
  return <StatisticsView config={salesStatisticsConfig} />;
}

export function PurchaseStatisticsPage() {
  return <StatisticsView config={purchaseStatisticsConfig} />;
}
