// A test page on the host's origin: the invoices page over the real main database, with buttons
// standing in for the modification grant and its withdrawal, and a reader of rows for the checks.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { getDatabase } from "../../../ui/data/handles";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { InvoicesPage } from "../../../ui/sales/screens/invoices/InvoicesPage";

function InvoicesTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      <InvoicesPage />
    </div>
  );
}

(window as unknown as { rows: (text: string, params?: unknown[]) => Promise<unknown[]> }).rows = (text, params) =>
  getDatabase().select(text, params);

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <InvoicesTestPage />
    </AccessProvider>,
  ),
);
