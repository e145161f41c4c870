// A test page on the host's origin: the invoices page over the real main database, with the
// buttons standing in for the modification grant and its withdrawal.
import { InvoicesPage } from "../../../ui/sales/screens/invoices/InvoicesPage";
import { mountTestPage } from "./testPageRoot";

mountTestPage(<InvoicesPage />, { accessButtons: true });
