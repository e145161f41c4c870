// A test page on the host's origin: the expenses page over the real main database.
import { ExpensesPage } from "../../../ui/treasury/screens/expenses/ExpensesPage";
import { mountTestPage } from "./testPageRoot";

mountTestPage(<ExpensesPage />, { accessButtons: true });
