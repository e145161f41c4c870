// A test page on the host's origin: the credit notes page over the real main database.
import { CreditNotesPage } from "../../../ui/sales/screens/creditNotes/CreditNotesPage";
import { mountTestPage } from "./testPageRoot";

mountTestPage(<CreditNotesPage />, { accessButtons: true });
