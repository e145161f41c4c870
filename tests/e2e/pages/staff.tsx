// A test page on the host's origin: the employees and presence pages over the real main database,
// with a button standing in for the modification grant and the treasury checks exposed.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { EmployeesPage } from "../../../ui/staff/screens/EmployeesPage";
import { PresencePage } from "../../../ui/staff/screens/PresencePage";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";
import { getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { getDatabase } from "../../../ui/data/handles";

function StaffTestPage() {
  const { grantAccess } = useAccess();
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <EmployeesPage />
      <PresencePage />
    </div>
  );
}

const page = window as unknown as {
  treasuryViolations: () => Promise<string[]>;
  rows: (text: string) => Promise<unknown[]>;
  caisse: () => Promise<number>;
};
page.treasuryViolations = () => findTreasuryViolations();
page.rows = (text) => getDatabase().select(text);
page.caisse = () => getCaisseBalance();

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <StaffTestPage />
    </AccessProvider>,
  ),
);
