// A test page on the host's origin: the payments page over the real main database, with buttons
// standing in for the modification grant and its withdrawal, and the treasury checks exposed.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { ReglementsPage } from "../../../ui/treasury/screens/payments/ReglementsPage";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";
import { getDatabase } from "../../../ui/data/handles";
import { depositInstrumentToBank, markInstrumentUnpaid } from "../../../ui/treasury/instruments/instruments";

function ReglementsTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      <ReglementsPage />
    </div>
  );
}

// The journey's checks and the bank's answer on a cheque, run by the page that owns the databases.
const page = window as unknown as {
  treasuryViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  returnUnpaid: (instrumentId: number, bankAccountId: number) => Promise<void>;
};
page.treasuryViolations = () => findTreasuryViolations();
page.rows = (text, params) => getDatabase().select(text, params);
page.returnUnpaid = async (instrumentId, bankAccountId) => {
  await depositInstrumentToBank(instrumentId, bankAccountId);
  await markInstrumentUnpaid(instrumentId);
};

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <ReglementsTestPage />
    </AccessProvider>,
  ),
);
