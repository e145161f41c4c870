// A test page on the host's origin: the sales and purchase statistics pages over the real main
// database, with two buttons to switch between them.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { PurchaseStatisticsPage, SalesStatisticsPage } from "../../../ui/reports/screens/statistics";

function StatisticsTestPage() {
  const [page, setPage] = useState<"sales" | "purchases">("sales");
  return (
    <div>
      <button id="show-sales" onClick={() => setPage("sales")}>
        Ventes
      </button>
      <button id="show-purchases" onClick={() => setPage("purchases")}>
        Achats
      </button>
      {page === "sales" ? <SalesStatisticsPage /> : <PurchaseStatisticsPage />}
    </div>
  );
}

void initDatabase().then(() => createRoot(document.getElementById("root")!).render(<StatisticsTestPage />));
