// A test page on the host's origin: the receipts page (/__test/recettes.html) or the transfers page
// (/__test/mouvements.html) over the real main database, with buttons standing in for the
// modification grant and its withdrawal, and the treasury checks exposed.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { getDatabase } from "../../../ui/data/handles";
import { getBankAccountBalance, getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { depositInstrumentToBank, markInstrumentLost, markInstrumentUnpaid } from "../../../ui/treasury/instruments/instruments";
import { RecettesPage } from "../../../ui/treasury/screens/receipts/RecettesPage";
import { TreasuryTransfersPage } from "../../../ui/treasury/screens/transfers/TreasuryTransfersPage";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";

function TreasuryTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      {window.location.pathname.endsWith("/recettes.html") ? <RecettesPage /> : <TreasuryTransfersPage />}
    </div>
  );
}

// The journey's checks and set-up, run by the page that owns the databases.
const page = window as unknown as {
  treasuryViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  execute: (text: string, params?: unknown[]) => Promise<unknown>;
  balances: (bankAccountId: number) => Promise<{ caisse: number; bank: number }>;
  writeOff: (instrumentId: number, bankAccountId: number) => Promise<void>;
};
page.treasuryViolations = () => findTreasuryViolations();
page.rows = (text, params) => getDatabase().select(text, params);
page.execute = (text, params) => getDatabase().execute(text, params);
page.balances = async (bankAccountId) => ({ caisse: await getCaisseBalance(), bank: await getBankAccountBalance(bankAccountId) });
page.writeOff = async (instrumentId, bankAccountId) => {
  await depositInstrumentToBank(instrumentId, bankAccountId);
  await markInstrumentUnpaid(instrumentId);
  await markInstrumentLost(instrumentId, "2024-06-01");
};

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <TreasuryTestPage />
    </AccessProvider>,
  ),
);
