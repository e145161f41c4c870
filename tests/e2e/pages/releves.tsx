// A test page on the host's origin: one of the three statement pages (/__test/releve-caisse.html,
// /__test/releve-ccb.html, /__test/releves-ccbs.html) over the real main database, with buttons
// standing in for the modification grant and its withdrawal, and the treasury checks exposed.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { getDatabase } from "../../../ui/data/handles";
import { AllBanksStatementPage, BankStatementPage, CaisseStatementPage } from "../../../ui/treasury/screens/statements/StatementPages";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";

function StatementTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  const path = window.location.pathname;
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      {path.endsWith("/releve-caisse.html") ? (
        <CaisseStatementPage />
      ) : path.endsWith("/releve-ccb.html") ? (
        <BankStatementPage />
      ) : (
        <AllBanksStatementPage />
      )}
    </div>
  );
}

const page = window as unknown as {
  treasuryViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
};
page.treasuryViolations = () => findTreasuryViolations();
page.rows = (text, params) => getDatabase().select(text, params);

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <StatementTestPage />
    </AccessProvider>,
  ),
);
