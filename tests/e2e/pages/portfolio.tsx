// A test page on the host's origin: the three portfolio views and the opening-situation page over
// the real main database, with buttons to switch between them and the balances exposed.
import { useState } from "react";
import { getDatabase } from "../../../ui/data/handles";
import { getBankAccountBalance, getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { OpeningSituationPage } from "../../../ui/treasury/screens/opening/OpeningSituationPage";
import { PortfolioView, type PortfolioViewKind } from "../../../ui/treasury/screens/portfolio/PortfolioView";
import { listInstrumentHistory, type InstrumentType } from "../../../ui/treasury/instruments/instruments";
import { listedRows } from "../../../ui/data/testing/listedRows";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

type Shown = PortfolioViewKind | "ancienne-situation";
const VIEWS: Shown[] = ["portefeuille", "banque", "impayes", "ancienne-situation"];

function PortfolioTestPage() {
  const [shown, setShown] = useState<Shown>("portefeuille");
  return (
    <>
      {VIEWS.map((view) => (
        <button key={view} id={`show-${view}`} onClick={() => setShown(view)}>
          {view}
        </button>
      ))}
      {shown === "ancienne-situation" ? <OpeningSituationPage /> : <PortfolioView key={shown} view={shown} />}
    </>
  );
}

exposeOnWindow({
  instrumentHistory: (type: InstrumentType) => listedRows(listInstrumentHistory({ type })),
  balances: async () => {
    const accounts: Record<string, number> = {};
    for (const { id, account_name } of await getDatabase().select<{ id: number; account_name: string }>("SELECT id, account_name FROM bank_accounts")) {
      accounts[account_name] = await getBankAccountBalance(id);
    }
    return { caisse: await getCaisseBalance(), accounts };
  },
});
mountTestPage(<PortfolioTestPage />, { accessButtons: true });
