// A test page on the host's origin: the payments page over the real main database, with the
// bank's answer on a cheque exposed.
import { depositInstrumentToBank, markInstrumentUnpaid } from "../../../ui/treasury/instruments/instruments";
import { ReglementsPage } from "../../../ui/treasury/screens/payments/ReglementsPage";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

exposeOnWindow({
  returnUnpaid: async (instrumentId: number, bankAccountId: number) => {
    await depositInstrumentToBank(instrumentId, bankAccountId);
    await markInstrumentUnpaid(instrumentId);
  },
});
mountTestPage(<ReglementsPage />, { accessButtons: true });
