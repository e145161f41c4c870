// A test page on the host's origin: the credit notes page over the real main database, with
// buttons standing in for the modification grant and its withdrawal, and the stock and treasury
// checks exposed.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { CreditNotesPage } from "../../../ui/sales/screens/creditNotes/CreditNotesPage";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";
import { getDatabase } from "../../../ui/data/handles";

function CreditNotesTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      <CreditNotesPage />
    </div>
  );
}

// The journey's checks, run by the page that owns the databases.
const page = window as unknown as {
  violations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
};
page.violations = async () => [...(await findTreasuryViolations()), ...(await findStockInvariantViolations())];
page.rows = (text, params) => getDatabase().select(text, params);

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <CreditNotesTestPage />
    </AccessProvider>,
  ),
);
