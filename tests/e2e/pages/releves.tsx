// A test page on the host's origin: one of the three statement pages (/__test/releve-caisse.html,
// /__test/releve-ccb.html, /__test/releves-ccbs.html) over the real main database.
import { AllBanksStatementPage, BankStatementPage, CaisseStatementPage } from "../../../ui/treasury/screens/statements/StatementPages";
import { mountTestPage } from "./testPageRoot";

const path = window.location.pathname;
mountTestPage(
  path.endsWith("/releve-caisse.html") ? (
    <CaisseStatementPage />
  ) : path.endsWith("/releve-ccb.html") ? (
    <BankStatementPage />
  ) : (
    <AllBanksStatementPage />
  ),
  { accessButtons: true },
);
