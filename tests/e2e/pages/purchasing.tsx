// A test page on the host's origin: the suppliers page or the supplier invoices page over the real
// databases, a switch between them (each switch mounts the page afresh), buttons standing in for
// the modification grant, and the stock checks and SQL exposed to the journey.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { getDatabase } from "../../../ui/data/handles";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { SuppliersPage } from "../../../ui/purchasing/screens/suppliers/SuppliersPage";
import { SupplierInvoicesPage } from "../../../ui/purchasing/screens/invoices/SupplierInvoicesPage";

function PurchasingTestPage() {
  const { grantAccess } = useAccess();
  const [view, setView] = useState<"suppliers" | "invoices">("suppliers");
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="show-suppliers" onClick={() => setView("suppliers")}>
        Vue fournisseurs
      </button>
      <button id="show-invoices" onClick={() => setView("invoices")}>
        Vue factures
      </button>
      {view === "suppliers" ? <SuppliersPage /> : <SupplierInvoicesPage />}
    </div>
  );
}

const page = window as unknown as {
  stockViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  run: (text: string, params?: unknown[]) => Promise<unknown>;
};
page.stockViolations = () => findStockInvariantViolations();
page.rows = (text, params) => getDatabase().select(text, params);
page.run = (text, params) => getDatabase().execute(text, params);

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <PurchasingTestPage />
    </AccessProvider>,
  ),
);
