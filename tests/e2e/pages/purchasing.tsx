// A test page on the host's origin: the suppliers, supplier invoices, purchase orders or goods
// receipts page over the real databases and a switch between them (each switch mounts the page
// afresh), with the buttons standing in for the modification grant, in a main area that scrolls as
// the workspace's does.
import { useState } from "react";
import { SuppliersPage } from "../../../ui/purchasing/screens/suppliers/SuppliersPage";
import { SupplierInvoicesPage } from "../../../ui/purchasing/screens/invoices/SupplierInvoicesPage";
import { SupplierPurchaseOrdersPage } from "../../../ui/purchasing/screens/orders/SupplierPurchaseOrdersPage";
import { GoodsReceiptsPage } from "../../../ui/purchasing/screens/receipts/GoodsReceiptsPage";
import { mountTestPage } from "./testPageRoot";

const VIEWS = {
  suppliers: SuppliersPage,
  invoices: SupplierInvoicesPage,
  orders: SupplierPurchaseOrdersPage,
  receipts: GoodsReceiptsPage,
};

function PurchasingTestPage() {
  const [view, setView] = useState<keyof typeof VIEWS>("suppliers");
  const Page = VIEWS[view];
  return (
    <main className="h-screen overflow-y-auto">
      <button id="show-suppliers" onClick={() => setView("suppliers")}>
        Vue fournisseurs
      </button>
      <button id="show-invoices" onClick={() => setView("invoices")}>
        Vue factures
      </button>
      <button id="show-orders" onClick={() => setView("orders")}>
        Vue commandes
      </button>
      <button id="show-receipts" onClick={() => setView("receipts")}>
        Vue réceptions
      </button>
      <Page />
    </main>
  );
}

mountTestPage(<PurchasingTestPage />, { accessButtons: true });
