// A test page on the host's origin: the employees and presence pages over the real main database,
// with the cash balance exposed.
import { EmployeesPage } from "../../../ui/staff/screens/EmployeesPage";
import { PresencePage } from "../../../ui/staff/screens/PresencePage";
import { getCaisseBalance } from "../../../ui/treasury/cash/balances";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

exposeOnWindow({ caisse: () => getCaisseBalance() });
mountTestPage(
  <>
    <EmployeesPage />
    <PresencePage />
  </>,
  { accessButtons: true },
);
