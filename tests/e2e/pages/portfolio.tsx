// A test page on the host's origin: the three portfolio views and the opening-situation page over
// the real main database, buttons to switch between them and to stand in for the modification
// grant, and the treasury checks exposed.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { getDatabase } from "../../../ui/data/handles";
import { getBankAccountBalance, getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { OpeningSituationPage } from "../../../ui/treasury/screens/opening/OpeningSituationPage";
import { PortfolioView, type PortfolioViewKind } from "../../../ui/treasury/screens/portfolio/PortfolioView";
import { listInstrumentHistory, type InstrumentType } from "../../../ui/treasury/instruments/instruments";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";

type Shown = PortfolioViewKind | "ancienne-situation";
const VIEWS: Shown[] = ["portefeuille", "banque", "impayes", "ancienne-situation"];

function PortfolioTestPage() {
  const { grantAccess, revokeAccess } = useAccess();
  const [shown, setShown] = useState<Shown>("portefeuille");
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
      {VIEWS.map((view) => (
        <button key={view} id={`show-${view}`} onClick={() => setShown(view)}>
          {view}
        </button>
      ))}
      {shown === "ancienne-situation" ? <OpeningSituationPage /> : <PortfolioView key={shown} view={shown} />}
    </div>
  );
}

const page = window as unknown as {
  treasuryViolations: () => Promise<string[]>;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  balances: () => Promise<{ caisse: number; accounts: Record<string, number> }>;
  instrumentHistory: (type: InstrumentType) => Promise<unknown[]>;
};
page.treasuryViolations = () => findTreasuryViolations();
page.rows = (text, params) => getDatabase().select(text, params);
page.instrumentHistory = (type) => listInstrumentHistory({ type });
page.balances = async () => {
  const accounts: Record<string, number> = {};
  for (const { id, account_name } of await getDatabase().select<{ id: number; account_name: string }>("SELECT id, account_name FROM bank_accounts")) {
    accounts[account_name] = await getBankAccountBalance(id);
  }
  return { caisse: await getCaisseBalance(), accounts };
};

installServiceHooks();
void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <PortfolioTestPage />
    </AccessProvider>,
  ),
);
