// A test page on the host's origin: the reports page over the real main database.
import { ReportsPage } from "../../../ui/reports/screens/reports/ReportsPage";
import { mountTestPage } from "./testPageRoot";

mountTestPage(<ReportsPage />);
