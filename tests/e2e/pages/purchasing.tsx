// A test page on the host's origin: the purchase orders page or the goods receipts page over the
// real databases, with buttons standing in for the sidebar and for the modification grant, and the
// stock checks exposed.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { getDatabase } from "../../../ui/data/handles";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { SupplierPurchaseOrdersPage } from "../../../ui/purchasing/screens/orders/SupplierPurchaseOrdersPage";
import { GoodsReceiptsPage } from "../../../ui/purchasing/screens/receipts/GoodsReceiptsPage";

function PurchasingTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  const [view, setView] = useState<"orders" | "receipts">("orders");
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      <button id="show-orders" onClick={() => setView("orders")}>
        Commandes
      </button>
      <button id="show-receipts" onClick={() => setView("receipts")}>
        Réceptions
      </button>
      {view === "orders" ? <SupplierPurchaseOrdersPage /> : <GoodsReceiptsPage />}
    </div>
  );
}

const page = window as unknown as {
  stockViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
};
page.stockViolations = () => findStockInvariantViolations();
page.rows = (text, params) => getDatabase().select(text, params);

void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <PurchasingTestPage />
    </AccessProvider>,
  ),
);
