// A test page on the host's origin: the sales and purchase statistics pages over the real main
// database, with two buttons to switch between them.
import { useState } from "react";
import { PurchaseStatisticsPage, SalesStatisticsPage } from "../../../ui/reports/screens/statistics";
import { mountTestPage } from "./testPageRoot";

function StatisticsTestPage() {
  const [page, setPage] = useState<"sales" | "purchases">("sales");
  return (
    <>
      <button id="show-sales" onClick={() => setPage("sales")}>
        Ventes
      </button>
      <button id="show-purchases" onClick={() => setPage("purchases")}>
        Achats
      </button>
      {page === "sales" ? <SalesStatisticsPage /> : <PurchaseStatisticsPage />}
    </>
  );
}

mountTestPage(<StatisticsTestPage />);
