// A test page on the host's origin: the reports page over the real main database, in a main area
// that scrolls as the workspace's does.
import { ReportsPage } from "../../../ui/reports/screens/reports/ReportsPage";
import { mountTestPage } from "./testPageRoot";

mountTestPage(
  <main className="h-screen overflow-y-auto">
    <ReportsPage />
  </main>,
);
