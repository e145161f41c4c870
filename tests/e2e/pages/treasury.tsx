// A test page on the host's origin: the receipts page (/__test/recettes.html) or the transfers page
// (/__test/mouvements.html) over the real main database, with the balances and a cheque's
// write-off exposed.
import { getBankAccountBalance, getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { depositInstrumentToBank, markInstrumentLost, markInstrumentUnpaid } from "../../../ui/treasury/instruments/instruments";
import { RecettesPage } from "../../../ui/treasury/screens/receipts/RecettesPage";
import { TreasuryTransfersPage } from "../../../ui/treasury/screens/transfers/TreasuryTransfersPage";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

exposeOnWindow({
  balances: async (bankAccountId: number) => ({ caisse: await getCaisseBalance(), bank: await getBankAccountBalance(bankAccountId) }),
  writeOff: async (instrumentId: number, bankAccountId: number) => {
    await depositInstrumentToBank(instrumentId, bankAccountId);
    await markInstrumentUnpaid(instrumentId);
    await markInstrumentLost(instrumentId, "2024-06-01");
  },
});
mountTestPage(window.location.pathname.endsWith("/recettes.html") ? <RecettesPage /> : <TreasuryTransfersPage />, { accessButtons: true });
